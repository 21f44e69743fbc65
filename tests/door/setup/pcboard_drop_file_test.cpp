// PCBOARD.SYS and the caller's USERS record: the eight values taken, the record number (1, 0, past
// the end, negative), short and long records, the port, speed, graphics and name bytes, the files'
// existence tests and every failure with its message.
#include "door/setup/pcboard_drop_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "door/setup/caller_fields.h"
#include "door/setup/setup_fixture.h"

namespace reeltrove::testing {
namespace {

// Builds PCBOARD.SYS and USERS as byte strings, runs ReadPcboard on them and compares the caller's
// fields with the expected ones. PcbSys makes the 128-byte record whose word at offset 23 picks
// one of the 400-byte records made by UserRecord. CallerOfRecord gives the fields that such a pair
// must produce, and the byte cases change one place in the record and the matching field. Failures
// are checked by their message, and mostly also by the fields being left at their defaults.
const std::string kMark = "\xFE";

// Puts text into a record at an offset.
void Put(std::string& record, std::size_t at, std::string_view text) { record.replace(at, text.size(), text); }

void PutWord(std::string& record, std::size_t at, std::uint16_t value) {
  // Low byte first: 0x8001 is stored as 01 80.
  record[at] = static_cast<char>(value & 0xFF);
  record[at + 1] = static_cast<char>(value >> 8);
}

// A PCBOARD.SYS record of a call, with the caller's record number; change edits it further.
std::string PcbSys(std::uint16_t userRecord, const std::function<void(std::string&)>& change = {}) {
  std::string record(128, ' ');
  Put(record, 11, "Y");
  // Right-aligned in its five columns; the SpeedThenSpace case covers the left-aligned form.
  Put(record, 18, " 2400");
  PutWord(record, 23, userRecord);
  Put(record, 84, "ADA LOVELACE");
  PutWord(record, 109, 45);
  Put(record, 125, "2");
  // Runs last, so a change can overwrite anything set above.
  if (change) change(record);
  return record;
}

// One USERS record for the caller named by its number.
std::string UserRecord(int number) {
  std::string record(400, ' ');
  Put(record, 25, "CITY " + std::to_string(number));
  // The number shows in the city, the phone and the level (CITY 2, 555-0102, 102), so reading the
  // wrong record cannot go unnoticed.
  Put(record, 61, "555-010" + std::to_string(number));
  record[107] = static_cast<char>(100 + number);
  return record;
}

std::string Users(int records) {
  std::string bytes;
  // There are no separators: record n starts at (n - 1) * 400, so record 3 fills bytes 800 to
  // 1199.
  for (int number = 1; number <= records; ++number) bytes += UserRecord(number);
  return bytes;
}

// The location, phone and level come from the USERS record; the other values are those PcbSys puts
// in by default.
CallerFields CallerOfRecord(int number) {
  return CallerFields{.UserName = "ADA LOVELACE", .UserLocation = "CITY " + std::to_string(number),
                      .UserPhone = "555-010" + std::to_string(number), .GraphicsMode = 1,
                      .SecurityLevel = 100 + number, .BaudRate = 2400, .MinutesLeft = 45, .ComPort = 2};
}

class PcboardTest : public SetupTest {
 protected:
  // Writes both files afresh and returns false when the reader ended the program.
  bool Read(const std::string& pcboardSys, const std::string& users) {
    dir.Write("node/PCBOARD.SYS", pcboardSys);
    dir.Write("node/USERS", users);
    return RunReader(ReadPcboard);
  }
  void ExpectNothingTaken() { EXPECT_EQ(FieldsOf(CallerInfo), CallerFields{}); }
};

TEST_F(PcboardTest, RecordNumberOneIsTheFirstRecord) {
  EXPECT_TRUE(Read(PcbSys(1), Users(3)));
  EXPECT_EQ(FieldsOf(CallerInfo), CallerOfRecord(1));
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(PcboardTest, TheLastRecordIsRead) {
  EXPECT_TRUE(Read(PcbSys(3), Users(3)));
  EXPECT_EQ(FieldsOf(CallerInfo), CallerOfRecord(3));
}

TEST_F(PcboardTest, RecordNumbersOutsideTheFileFailWithNothingTaken) {
  // 0 and 32769 give negative indexes; 4 is past the end; 32768 is far past it; 3 of a USERS
  // whose last record is cut short is not there whole.
  for (const auto& [number, users] : std::vector<std::pair<std::uint16_t, std::string>>{
           {0, Users(3)}, {4, Users(3)}, {0x8001, Users(3)}, {0x8000, Users(3)}, {3, Users(3).substr(0, 1199)}}) {
    FreshProgram();
    EXPECT_FALSE(Read(PcbSys(number), users)) << "record " << number;
    ExpectFailure(kMark + " ERROR reading from file: NODE\\USERS!");
    // PCBOARD.SYS was whole here, yet its name, speed and minutes are not stored either: a failed
    // USERS read must leave every compared field alone.
    ExpectNothingTaken();
  }
}

TEST_F(PcboardTest, AShortPcboardSysFailsALongOneIsRead) {
  // One byte short of the 128 is a failure; bytes after the 128, as below, are ignored.
  EXPECT_FALSE(Read(PcbSys(1).substr(0, 127), Users(1)));
  ExpectFailure(kMark + " ERROR reading from file: NODE\\PCBOARD.SYS!");
  ExpectNothingTaken();

  FreshProgram();
  EXPECT_TRUE(Read(PcbSys(1) + "excess", Users(1)));
  EXPECT_EQ(FieldsOf(CallerInfo), CallerOfRecord(1));
}

struct ByteCase {
  const char* title;
  // Edits the PCBOARD.SYS record; expect makes the matching edit to the fields, and all the others
  // must stay as they were.
  std::function<void(std::string&)> change;
  std::function<void(CallerFields&)> expect;
};

// Lets a failing case be printed by its title rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const ByteCase& c) { return out << c.title; }

class PcboardBytesTest : public PcboardTest, public ::testing::WithParamInterface<ByteCase> {};

TEST_P(PcboardBytesTest, FieldsFromTheRecordBytes) {
  EXPECT_TRUE(Read(PcbSys(1, GetParam().change), Users(1)));
  CallerFields expected = CallerOfRecord(1);
  GetParam().expect(expected);
  EXPECT_EQ(FieldsOf(CallerInfo), expected);
}

// The port is the character less '0', with no check for a digit: a space gives 32 - 48 = -16. The
// minutes are a signed word, so 0xFFFB is 65531 - 65536 = -5. A speed that is a word gives 0 and
// no failure. The name field is 25 bytes: in NameKeepsNulBytes 6 bytes and 19 spaces fill it, and
// trimming removes the spaces alone, leaving A, NUL, B, NUL. The explicit lengths keep the
// literals from ending at their first NUL.
INSTANTIATE_TEST_SUITE_P(
    Bytes, PcboardBytesTest,
    ::testing::Values(
        ByteCase{"PortDigitZero", [](std::string& r) { Put(r, 125, "0"); }, [](CallerFields& f) { f.ComPort = 0; }},
        ByteCase{"PortSpace", [](std::string& r) { Put(r, 125, " "); }, [](CallerFields& f) { f.ComPort = -16; }},
        ByteCase{"SpeedWord", [](std::string& r) { Put(r, 18, "LOCAL"); }, [](CallerFields& f) { f.BaudRate = 0; }},
        ByteCase{"SpeedThenSpace", [](std::string& r) { Put(r, 18, "2400 "); }, [](CallerFields& f) { f.BaudRate = 2400; }},
        ByteCase{"SpeedFiveDigits", [](std::string& r) { Put(r, 18, "14400"); }, [](CallerFields& f) { f.BaudRate = 14400; }},
        ByteCase{"LowerCaseY", [](std::string& r) { Put(r, 11, "y"); }, [](CallerFields& f) { f.GraphicsMode = 0; }},
        ByteCase{"NameOfSpaces", [](std::string& r) { Put(r, 84, std::string(25, ' ')); },
                 [](CallerFields& f) { f.UserName = ""; }},
        ByteCase{"NameKeepsNulBytes", [](std::string& r) { Put(r, 84, std::string("  A\0B\0", 6) + std::string(19, ' ')); },
                 [](CallerFields& f) { f.UserName = std::string("A\0B\0", 4); }},
        ByteCase{"NegativeMinutes", [](std::string& r) { PutWord(r, 109, 0xFFFB); },
                 [](CallerFields& f) { f.MinutesLeft = -5; }}),
    [](const ::testing::TestParamInfo<ByteCase>& param) { return std::string(param.param.title); });

TEST_F(PcboardTest, SecurityLevelIsAnUnsignedByte) {
  std::string users = UserRecord(1);
  // Read as a signed byte this would come out as -6.
  users[107] = static_cast<char>(250);
  EXPECT_TRUE(Read(PcbSys(1), users));
  EXPECT_EQ(CallerInfo.SecurityLevel, 250);
}

TEST_F(PcboardTest, BothFilesAreTestedBeforeEitherIsOpened) {
  dir.Write("node/USERS", Users(1));
  EXPECT_FALSE(RunReader(ReadPcboard));
  ExpectFailure(kMark + " ERROR: NODE\\PCBOARD.SYS not found!");

  FreshProgram();
  // The first half left USERS on the disk, and FreshProgram does not remove it.
  std::filesystem::remove(dir.Path() / "node/USERS");
  dir.Write("node/pcboard.sys", PcbSys(1).substr(0, 10));  // never read: USERS is missing
  EXPECT_FALSE(RunReader(ReadPcboard));
  ExpectFailure(kMark + " ERROR: NODE\\USERS not found!");
  ExpectNothingTaken();
}

TEST_F(PcboardTest, AReadOnlyUsersFileIsReportedAsMissing) {
  dir.Write("node/PCBOARD.SYS", PcbSys(1));
  dir.Write("node/users", Users(1));
  // The existence test wants a file that opens for writing too, so this one fails it and no read
  // error is reported.
  std::filesystem::permissions(dir.Path() / "node/users", std::filesystem::perms::owner_read);
  EXPECT_FALSE(RunReader(ReadPcboard));
  ExpectFailure(kMark + " ERROR: NODE\\USERS not found!");
}

TEST(TrimSpacesTest, OnlySpacesAtEitherEnd) {
  // Tabs and NULs are not spaces: they stay, and they also shield what lies inside them. A text of
  // spaces alone becomes empty.
  for (const auto& [text, trimmed] : std::vector<std::pair<std::string, std::string>>{
           {"  ADA  ", "ADA"}, {"A  B", "A  B"}, {"     ", ""}, {"", ""}, {"\tA ", "\tA"},
           {std::string(" \0 ", 3), std::string("\0", 1)}}) {
    std::string value = text;
    TrimSpaces(value);
    EXPECT_EQ(value, trimmed);
  }
}

}  // namespace
}  // namespace reeltrove::testing
