// The five text drop files as tables of cases over small files: the fields each one sets and the
// ones it leaves at their defaults, port lines, graphics words and their near misses, short files,
// blank lines where a number is expected, values past 16 bits, and the failures with their messages.
#include "door/setup/text_drop_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <vector>

#include "door/setup/caller_fields.h"
#include "door/setup/file_exists.h"
#include "door/setup/setup_fixture.h"
#include "pc/log/log_report.h"
#include "support/case_name.h"
#include "support/system_log_capture.h"

namespace reeltrove::testing {
namespace {

// Runs the five text drop-file readers over small files and compares the caller fields, the
// screen, the beeps and the log with what is expected. Each format has a whole sample file and the
// fields it should give; a case changes a few lines of the sample and the matching fields. The
// shared parameterized test writes the file into the node directory, runs the reader as a
// program's body and checks either a silent return or a failure message. The readers fill the
// global CallerInfo, so loops over several files start each round with FreshProgram. Later tests
// cover speed codes, read-only files, the notice about short files and FileExists.
const std::string kMark = "\xFE";

using LineChanges = std::map<int, std::string>;  // line number (from 1) to its new text

// The lines with some of them changed, each ended with CR LF.
std::string With(std::vector<std::string> lines, const LineChanges& changes = {}) {
  // The map is walked in ascending line number, so a file that grows does so from its old end
  // onwards.
  for (const auto& [number, text] : changes) {
    if (number > static_cast<int>(lines.size())) lines.resize(static_cast<std::size_t>(number));
    lines[static_cast<std::size_t>(number - 1)] = text;
  }
  return Lines(lines);
}

// The same lines ended by LF alone, as Linux hosts write them.
std::string LfOnly(std::string bytes) {
  // Every CR goes, not just those before an LF; a single one left in would change how the reader
  // splits the file, as a DOOR.SYS case shows.
  std::erase(bytes, '\r');
  return bytes;
}

// The first count lines.
std::string First(const std::vector<std::string>& lines, std::size_t count) {
  // The count must not exceed the number of lines, since the end iterator is computed without a
  // check.
  return Lines(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(count)));
}

const std::vector<std::string> kDoorSys = {"COM2:", "2400",  "8",  "1",        "19200", "Y",  "Y",
                                           "Y",     "Y",     "Ada Lovelace", "London", "555-0100",
                                           "555-0199", "secret", "110", "12", "01/02/93", "3600", "45", "GR"};
const CallerFields kDoorSysFields{.UserName = "Ada Lovelace", .UserLocation = "London", .UserPhone = "555-0100",
                                  .GraphicsMode = 1, .SecurityLevel = 110, .BaudRate = 2400, .MinutesLeft = 45,
                                  .ComPort = 2};

const std::vector<std::string> kDorinfo = {"REELTROVE BBS", "SAM", "SYSOP", "COM1", "2400 BAUD,N,8,1", "0",
                                           "ADA", "LOVELACE", "LONDON, UK", "1", "110", "45"};
const CallerFields kDorinfoFields{.UserName = "ADA LOVELACE", .UserLocation = "LONDON, UK", .GraphicsMode = 1,
                                  .SecurityLevel = 110, .BaudRate = 2400, .MinutesLeft = 45, .ComPort = 1};

std::vector<std::string> CallinfoLines() {
  std::vector<std::string> lines(29, "filler");
  lines[0] = "ADA LOVELACE";
  lines[1] = "3";
  lines[2] = "LONDON";
  lines[3] = "110";
  lines[4] = "45";
  lines[5] = "COLOR";
  lines[16] = "555-0100";
  lines[28] = "COM2";
  return lines;
}
const std::vector<std::string> kCallinfo = CallinfoLines();
const CallerFields kCallinfoFields{.UserName = "ADA LOVELACE", .UserLocation = "LONDON", .UserPhone = "555-0100",
                                   .GraphicsMode = 1, .SecurityLevel = 110, .BaudRate = 9600, .MinutesLeft = 45,
                                   .ComPort = 2};

const std::vector<std::string> kSfdoors = {"1", "ADA LOVELACE", "ADA", "", "2400", "1", "45", "", "", "TRUE", "110"};
const CallerFields kSfdoorsFields{.UserName = "ADA LOVELACE", .GraphicsMode = 1, .SecurityLevel = 110,
                                  .BaudRate = 2400, .MinutesLeft = 45, .ComPort = 1};

const std::vector<std::string> kTritel = {"1", "ADA LOVELACE", "x", "110", "x", "Y", "45",
                                          "x", "x",            "x", "x",   "2", "9600"};
const CallerFields kTritelFields{.UserName = "ADA LOVELACE", .GraphicsMode = 1, .SecurityLevel = 110,
                                 .BaudRate = 9600, .MinutesLeft = 45, .ComPort = 2};

// A copy of the fields with some changed.
CallerFields But(CallerFields fields, void (*change)(CallerFields&)) {
  // The fields came in by value, so the change touches a copy and the sample's constant stays
  // whole for the other cases.
  change(fields);
  return fields;
}

// The expected fields count for failing cases too: they hold what the reader had set before it
// stopped, with defaults for the rest.
struct DropFileCase {
  const char* title;
  void (*reader)();
  const char* fileName;  // as it lies in the node directory
  std::string bytes;
  CallerFields expected;
  std::string failure;  // the message, or empty when the file is read
};

// GoogleTest prints a parameter through this operator, so a failing case shows its title instead
// of a dump of the whole struct.
std::ostream& operator<<(std::ostream& out, const DropFileCase& c) { return out << c.title; }

class DropFileTest : public SetupTest, public ::testing::WithParamInterface<DropFileCase> {};

TEST_P(DropFileTest, SetsItsFieldsAndLeavesTheOthers) {
  const DropFileCase& c = GetParam();
  // The directory is written in lower case while the messages name it NODE, and some file names
  // differ in case from the format's own, so each reader has to find its file without regard to
  // case.
  dir.Write(std::string("node/") + c.fileName, c.bytes);
  const bool returned = RunReader(c.reader);
  // Compared before the two outcomes part, so a failed read is also held to the fields it leaves
  // behind.
  EXPECT_EQ(FieldsOf(CallerInfo), c.expected);
  if (c.failure.empty()) {
    EXPECT_TRUE(returned);
    // A file that is read, even a short one, must neither beep nor write on the screen.
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(Shown(), "");
  } else {
    EXPECT_FALSE(returned);
    ExpectFailure(c.failure);
  }
}

// GoogleTest puts this into the test's name, so a title may hold only letters, digits and
// underscores, and no two titles in one table may be the same.
std::string CaseName(const ::testing::TestParamInfo<DropFileCase>& test) { return test.param.title; }

INSTANTIATE_TEST_SUITE_P(
    DoorSys, DropFileTest,
    ::testing::Values(
        DropFileCase{"Whole", ReadDoorSys, "DOOR.SYS", With(kDoorSys), kDoorSysFields, ""},
        DropFileCase{"LowerCaseName", ReadDoorSys, "door.sys", With(kDoorSys), kDoorSysFields, ""},
        DropFileCase{"Com0IsLocalWhateverLine2Holds", ReadDoorSys, "DOOR.SYS", With(kDoorSys, {{1, "COM0:"}, {2, "28800"}}),
                     But(kDoorSysFields, [](CallerFields& f) { f.ComPort = 0; f.BaudRate = 0; }), ""},
        DropFileCase{"Com0SkipsAWordOnLine2", ReadDoorSys, "DOOR.SYS", With(kDoorSys, {{1, "COM0:"}, {2, "LOCAL"}}),
                     But(kDoorSysFields, [](CallerFields& f) { f.ComPort = 0; f.BaudRate = 0; }), ""},
        DropFileCase{"PortLineShorterThanFourIsPort0", ReadDoorSys, "DOOR.SYS", With(kDoorSys, {{1, "COM"}}),
                     But(kDoorSysFields, [](CallerFields& f) { f.ComPort = 0; f.BaudRate = 0; }), ""},
        DropFileCase{"PortLetterIsPort0", ReadDoorSys, "DOOR.SYS", With(kDoorSys, {{1, "COMX:"}}),
                     But(kDoorSysFields, [](CallerFields& f) { f.ComPort = 0; f.BaudRate = 0; }), ""},
        DropFileCase{"PortDigitAlone", ReadDoorSys, "DOOR.SYS", With(kDoorSys, {{1, "COM9"}}),
                     But(kDoorSysFields, [](CallerFields& f) { f.ComPort = 9; }), ""},
        DropFileCase{"SpeedFollowedByWords", ReadDoorSys, "DOOR.SYS", With(kDoorSys, {{2, "14400 ARQ/V42BIS"}}),
                     But(kDoorSysFields, [](CallerFields& f) { f.BaudRate = 14400; }), ""},
        DropFileCase{"NgIsPlain", ReadDoorSys, "DOOR.SYS", With(kDoorSys, {{20, "NG"}}),
                     But(kDoorSysFields, [](CallerFields& f) { f.GraphicsMode = 0; }), ""},
        DropFileCase{"LowerCaseGrIsPlain", ReadDoorSys, "DOOR.SYS", With(kDoorSys, {{20, "gr"}}),
                     But(kDoorSysFields, [](CallerFields& f) { f.GraphicsMode = 0; }), ""},
        DropFileCase{"GrAndASpaceIsPlain", ReadDoorSys, "DOOR.SYS", With(kDoorSys, {{20, "GR "}}),
                     But(kDoorSysFields, [](CallerFields& f) { f.GraphicsMode = 0; }), ""},
        DropFileCase{"TwelveLines", ReadDoorSys, "DOOR.SYS", First(kDoorSys, 12),
                     But(kDoorSysFields, [](CallerFields& f) { f.SecurityLevel = 0; f.MinutesLeft = 0; f.GraphicsMode = 0; }), ""},
        DropFileCase{"CtrlZAfterTwelveLines", ReadDoorSys, "DOOR.SYS", First(kDoorSys, 12) + "\x1a" + With(kDoorSys),
                     But(kDoorSysFields, [](CallerFields& f) { f.SecurityLevel = 0; f.MinutesLeft = 0; f.GraphicsMode = 0; }), ""},
        DropFileCase{"LineFeedsAloneEndTheLinesOfAFileWithoutCr", ReadDoorSys, "DOOR.SYS", LfOnly(With(kDoorSys)),
                     kDoorSysFields, ""},
        DropFileCase{"WithOneCrALineFeedAloneIsACharacter", ReadDoorSys, "DOOR.SYS",
                     "COM2:\r\n2400\n8\n1\n19200\nY\nY\nY\nY\nAda\n",
                     CallerFields{.GraphicsMode = 0, .BaudRate = 2400, .MinutesLeft = 0, .ComPort = 2}, ""},
        DropFileCase{"BlankLineWhereANumberIsExpected", ReadDoorSys, "DOOR.SYS",
                     With(kDoorSys, {{15, ""}, {16, "110 points"}, {17, "x"}, {18, "y"}, {19, "z"}, {20, "45"}, {21, "GR"}}),
                     kDoorSysFields, ""},
        DropFileCase{"SecurityPast16BitsKeepsTheLowBits", ReadDoorSys, "DOOR.SYS", With(kDoorSys, {{15, "70000"}, {19, "65535"}}),
                     But(kDoorSysFields, [](CallerFields& f) { f.SecurityLevel = 4464; f.MinutesLeft = -1; }), ""},
        DropFileCase{"HexAndSignedNumbers", ReadDoorSys, "DOOR.SYS", With(kDoorSys, {{15, "$10"}, {19, "-5"}}),
                     But(kDoorSysFields, [](CallerFields& f) { f.SecurityLevel = 16; f.MinutesLeft = -5; }), ""},
        DropFileCase{"WordForSecurityFails", ReadDoorSys, "DOOR.SYS", With(kDoorSys, {{15, "high"}}),
                     But(kDoorSysFields, [](CallerFields& f) { f.SecurityLevel = 0; f.MinutesLeft = 60; f.GraphicsMode = 1; }),
                     kMark + " ERROR: Could not read from file: NODE\\DOOR.SYS"},
        DropFileCase{"SpeedPast32BitsFails", ReadDoorSys, "DOOR.SYS", With(kDoorSys, {{2, "4294967296"}}),
                     CallerFields{.ComPort = 2}, kMark + " ERROR: Could not read from file: NODE\\DOOR.SYS"},
        DropFileCase{"Missing", ReadDoorSys, "DOOR.BAK", With(kDoorSys), CallerFields{},
                     kMark + " ERROR: NODE\\DOOR.SYS not found!"}),
    CaseName);

// The speed ends at the first space, so "2400 BAUD,N,8,1" gives 2400 while "2400,N,8,1" fails.
// Unlike DOOR.SYS, port 0 keeps the speed. With both name lines absent the name is still the
// joining space. Another node's file, dorinfo2.def, is accepted when it is the only one, but
// DORINFO12.DEF, with two digits, is not.
INSTANTIATE_TEST_SUITE_P(
    Dorinfo, DropFileTest,
    ::testing::Values(
        DropFileCase{"Whole", ReadDorinfo, "DORINFO1.DEF", With(kDorinfo), kDorinfoFields, ""},
        DropFileCase{"LineFeedsAlone", ReadDorinfo, "DORINFO1.DEF", LfOnly(With(kDorinfo)), kDorinfoFields, ""},
        DropFileCase{"SpeedWithoutASpaceFails", ReadDorinfo, "DORINFO1.DEF", With(kDorinfo, {{5, "2400,N,8,1"}}),
                     CallerFields{.ComPort = 1}, kMark + " ERROR reading from file: NODE\\DORINFO1.DEF"},
        DropFileCase{"EmptyLastName", ReadDorinfo, "DORINFO1.DEF", With(kDorinfo, {{8, ""}}),
                     But(kDorinfoFields, [](CallerFields& f) { f.UserName = "ADA "; }), ""},
        DropFileCase{"Com0StillReadsTheSpeed", ReadDorinfo, "DORINFO1.DEF", With(kDorinfo, {{4, "COM0"}}),
                     But(kDorinfoFields, [](CallerFields& f) { f.ComPort = 0; }), ""},
        DropFileCase{"GraphicsIsExactly1", ReadDorinfo, "DORINFO1.DEF", With(kDorinfo, {{10, "1 "}}),
                     But(kDorinfoFields, [](CallerFields& f) { f.GraphicsMode = 0; }), ""},
        DropFileCase{"SixLines", ReadDorinfo, "DORINFO1.DEF", First(kDorinfo, 6),
                     CallerFields{.UserName = " ", .GraphicsMode = 0, .BaudRate = 2400, .MinutesLeft = 0, .ComPort = 1}, ""},
        DropFileCase{"TheOnlyNodeFileIsTaken", ReadDorinfo, "dorinfo2.def", With(kDorinfo), kDorinfoFields, ""},
        DropFileCase{"Missing", ReadDorinfo, "DORINFO12.DEF", With(kDorinfo), CallerFields{},
                     kMark + " ERROR: NODE\\DORINFO1.DEF not found!"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Callinfo, DropFileTest,
    ::testing::Values(
        DropFileCase{"Whole", ReadCallinfo, "CALLINFO.BBS", With(kCallinfo), kCallinfoFields, ""},
        DropFileCase{"LineFeedsAlone", ReadCallinfo, "CALLINFO.BBS", LfOnly(With(kCallinfo)), kCallinfoFields, ""},
        DropFileCase{"Code5IsLocalYetThePortIsTaken", ReadCallinfo, "CALLINFO.BBS", With(kCallinfo, {{2, "5"}, {29, "COM1"}}),
                     But(kCallinfoFields, [](CallerFields& f) { f.BaudRate = 0; f.ComPort = 1; }), ""},
        DropFileCase{"ColorIsExact", ReadCallinfo, "CALLINFO.BBS", With(kCallinfo, {{6, "Color"}}),
                     But(kCallinfoFields, [](CallerFields& f) { f.GraphicsMode = 0; }), ""},
        DropFileCase{"SixLines", ReadCallinfo, "CALLINFO.BBS", First(kCallinfo, 6),
                     But(kCallinfoFields, [](CallerFields& f) { f.UserPhone = ""; f.ComPort = 0; }), ""},
        DropFileCase{"WordForMinutesFails", ReadCallinfo, "CALLINFO.BBS", With(kCallinfo, {{5, "lots"}}),
                     CallerFields{.UserName = "ADA LOVELACE", .UserLocation = "LONDON", .SecurityLevel = 110, .BaudRate = 9600},
                     kMark + " ERROR reading from file: NODE\\CALLINFO.BBS!"},
        DropFileCase{"Missing", ReadCallinfo, "CALLINFO.OLD", With(kCallinfo), CallerFields{},
                     kMark + " ERROR: NODE\\CALLINFO.BBS not found!"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Sfdoors, DropFileTest,
    ::testing::Values(
        DropFileCase{"Whole", ReadSfdoors, "SFDOORS.DAT", With(kSfdoors), kSfdoorsFields, ""},
        DropFileCase{"LineFeedsAlone", ReadSfdoors, "SFDOORS.DAT", LfOnly(With(kSfdoors)), kSfdoorsFields, ""},
        DropFileCase{"TrueIsExact", ReadSfdoors, "SFDOORS.DAT", With(kSfdoors, {{10, "true"}}),
                     But(kSfdoorsFields, [](CallerFields& f) { f.GraphicsMode = 0; }), ""},
        DropFileCase{"PortPast16Bits", ReadSfdoors, "SFDOORS.DAT", With(kSfdoors, {{6, "65537"}}),
                     But(kSfdoorsFields, [](CallerFields& f) { f.ComPort = 1; }), ""},
        DropFileCase{"WordForSpeedFails", ReadSfdoors, "SFDOORS.DAT", With(kSfdoors, {{5, "FAST"}}),
                     CallerFields{.UserName = "ADA LOVELACE"}, kMark + " ERROR reading from file: NODE\\SFDOORS.DAT!"},
        DropFileCase{"Missing", ReadSfdoors, "SFDOORS.TXT", With(kSfdoors), CallerFields{},
                     kMark + " ERROR: NODE\\SFDOORS.DAT not found!"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Tritel, DropFileTest,
    ::testing::Values(
        DropFileCase{"Whole", ReadTritel, "TRITEL.SYS", With(kTritel), kTritelFields, ""},
        DropFileCase{"LineFeedsAlone", ReadTritel, "TRITEL.SYS", LfOnly(With(kTritel)), kTritelFields, ""},
        DropFileCase{"LowerCaseName", ReadTritel, "tritel.sys", With(kTritel), kTritelFields, ""},
        DropFileCase{"YIsExact", ReadTritel, "TRITEL.SYS", With(kTritel, {{6, "y"}}),
                     But(kTritelFields, [](CallerFields& f) { f.GraphicsMode = 0; }), ""},
        DropFileCase{"WordForPortFails", ReadTritel, "TRITEL.SYS", With(kTritel, {{12, "COM2"}}),
                     But(kTritelFields, [](CallerFields& f) { f.ComPort = 0; f.BaudRate = 0; }),
                     kMark + " ERROR reading from file: NODE\\TRITEL.SYS!"},
        DropFileCase{"Missing", ReadTritel, "TRITEL.DAT", With(kTritel), CallerFields{},
                     kMark + " ERROR: NODE\\TRITEL.SYS not found!"}),
    CaseName);

struct SpeedCodeCase {
  const char* line2;
  std::int32_t baud;
};

class CallinfoSpeedTest : public SetupTest, public ::testing::WithParamInterface<SpeedCodeCase> {};

TEST_P(CallinfoSpeedTest, LineTwoIsASpeedCode) {
  dir.Write("node/CALLINFO.BBS", With(kCallinfo, {{2, GetParam().line2}}));
  EXPECT_TRUE(RunReader(ReadCallinfo));
  EXPECT_EQ(CallerInfo.BaudRate, GetParam().baud) << "line 2 '" << GetParam().line2 << "'";
}

// Text that is not a number counts as code 0 and gives 2400: the empty line, "A", and "1 " with
// its trailing space. Leading spaces and a $ for hexadecimal are accepted. Numbers without a speed
// of their own, such as 7 and -1, give 0 like code 5.
INSTANTIATE_TEST_SUITE_P(Codes, CallinfoSpeedTest,
                         ::testing::Values(SpeedCodeCase{"0", 2400}, SpeedCodeCase{"1", 300}, SpeedCodeCase{"2", 1200},
                                           SpeedCodeCase{"3", 9600}, SpeedCodeCase{"4", 19200}, SpeedCodeCase{"5", 0},
                                           SpeedCodeCase{"7", 0}, SpeedCodeCase{"-1", 0}, SpeedCodeCase{"", 2400},
                                           SpeedCodeCase{"A", 2400}, SpeedCodeCase{"1 ", 2400},
                                           SpeedCodeCase{"  4", 19200}, SpeedCodeCase{"$4", 19200}),
                         [](const ::testing::TestParamInfo<SpeedCodeCase>& test) {
                           // Codes such as "$4", "-1" and the empty text cannot stand in a test
                           // name as they are, so they are spelt out first.
                           return "Code" + testsupport::SpeltName(test.param.line2);
                         });

struct ReaderFile {
  void (*reader)();
  const char* fileName;
  std::string bytes;
};

// The readers need a file that opens for writing as well as reading, so one that can only be read
// gives the same message as an absent one, and no field is set.
TEST_F(SetupTest, AReadOnlyDropFileIsReportedAsMissing) {
  for (const ReaderFile& file : {ReaderFile{ReadDoorSys, "DOOR.SYS", With(kDoorSys)},
                                 ReaderFile{ReadDorinfo, "DORINFO1.DEF", With(kDorinfo)},
                                 ReaderFile{ReadCallinfo, "CALLINFO.BBS", With(kCallinfo)},
                                 ReaderFile{ReadSfdoors, "SFDOORS.DAT", With(kSfdoors)},
                                 ReaderFile{ReadTritel, "TRITEL.SYS", With(kTritel)}}) {
    // Clears the beeps and the screen of the round before; ExpectFailure wants exactly two beeps
    // and its message alone.
    FreshProgram();
    dir.Write(std::string("node/") + file.fileName, file.bytes);
    const std::filesystem::path path = dir.Path() / "node" / file.fileName;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    EXPECT_FALSE(RunReader(file.reader));
    ExpectFailure(kMark + " ERROR: NODE\\" + file.fileName + " not found!");
    EXPECT_EQ(FieldsOf(CallerInfo), CallerFields{});
    std::filesystem::remove(path);
  }
}

// A file of the wrong shape is still read as a short file, and the sysop is told why on stderr and
// in the system log: which file (as it lies on the host), how many lines it had and the format has.
TEST_F(SetupTest, AShortDropFileIsReadAndTheSysopToldWhy) {
  testsupport::SystemLogCapture systemLog;
  struct ShortFile {
    void (*reader)();
    const char* fileName;
    std::string bytes;
    std::string told;
  };
  // The cases cover how lines are counted: an empty file has 0, "ADA" with a lone LF has 1 and
  // takes the singular, and a last line without an ending still counts, so "1\r\nADA" has 2.
  // CALLINFO.BBS is one line short with 28.
  for (const ShortFile& file :
       {ShortFile{ReadDoorSys, "door.sys", "", "has 0 lines where DOOR.SYS has 20"},
        ShortFile{ReadDoorSys, "Door.Sys", First(kDoorSys, 12), "has 12 lines where DOOR.SYS has 20"},
        ShortFile{ReadDorinfo, "DORINFO1.DEF", "ADA\n", "has 1 line where DORINFO1.DEF has 12"},
        ShortFile{ReadCallinfo, "CALLINFO.BBS", First(kCallinfo, 28), "has 28 lines where CALLINFO.BBS has 29"},
        ShortFile{ReadSfdoors, "SFDOORS.DAT", "1\r\nADA", "has 2 lines where SFDOORS.DAT has 11"},
        ShortFile{ReadTritel, "TRITEL.SYS", First(kTritel, 3), "has 3 lines where TRITEL.SYS has 13"}}) {
    FreshProgram();
    // The system log is captured apart from the fixture's log, so FreshProgram does not clear it.
    systemLog.events.clear();
    // Without a visible screen the notice goes out at once; with one it would be held back and the
    // log would stay empty.
    Unseen();
    dir.Write(std::string("node/") + file.fileName, file.bytes);
    // The directory is asked for in capitals, yet the notice must give the path as it is spelt on
    // the host, node/ and the file's own case.
    EXPECT_TRUE(RunReader(file.reader, "NODE\\"));
    const std::string line = "reeltrove: the drop file node/" + std::string(file.fileName) + " " + file.told +
                             " that the door reads; the missing ones are read as empty or 0";
    EXPECT_EQ(log, line + "\n");
    EXPECT_EQ(systemLog.Messages(), std::vector<std::string>{line});
    // The first two rounds use door.sys and Door.Sys, which can lie side by side where case
    // matters; were the first left behind, the second round might read it.
    std::filesystem::remove(dir.Path() / "node" / file.fileName);
  }
  // A whole file says nothing.
  FreshProgram();
  systemLog.events.clear();
  // With the screen unseen, an empty log shows that there was no notice, not that one was held.
  Unseen();
  dir.Write("node/DOOR.SYS", With(kDoorSys));
  EXPECT_TRUE(RunReader(ReadDoorSys));
  EXPECT_EQ(log, "");
  EXPECT_TRUE(systemLog.events.empty());
}

// On a node whose screen is shown, the line waits for the terminal to be the shell's again.
TEST_F(SetupTest, TheShapeNoticeWaitsWhileTheScreenIsShown) {
  pc::TakeHeldReports();  // what earlier tests' short files left
  dir.Write("node/DOOR.SYS", "");
  EXPECT_TRUE(RunReader(ReadDoorSys));
  EXPECT_EQ(log, "");
  EXPECT_EQ(Shown(), "");
  const std::vector<std::string> held = pc::TakeHeldReports();
  // Stops here if the count is wrong, since the next line reads the first element.
  ASSERT_EQ(held.size(), 1u);
  EXPECT_NE(held[0].find("node/DOOR.SYS has 0 lines"), std::string::npos) << held[0];
}

TEST_F(SetupTest, FileExistsWantsAFileThatOpensForReadingAndWriting) {
  dir.Write("node/DOOR.SYS", "x");
  dir.Write("node/LOCKED.SYS", "x");
  // Readable but not writable, which is not enough for FileExists.
  std::filesystem::permissions(dir.Path() / "node/LOCKED.SYS", std::filesystem::perms::owner_read);
  // A directory with a file's name, to show that a matching name does not suffice.
  std::filesystem::create_directories(dir.Path() / "node/DIR.SYS");
  // Backslashes and slashes both separate, and case is ignored in directory and file names alike.
  EXPECT_TRUE(FileExists("node\\door.sys"));
  EXPECT_TRUE(FileExists("NODE/DOOR.SYS"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("node\\missing.sys"));
  EXPECT_FALSE(FileExists("node\\locked.sys"));
  EXPECT_FALSE(FileExists("node\\dir.sys"));
  EXPECT_FALSE(FileExists("nowhere\\door.sys"));
}

}  // namespace
}  // namespace reeltrove::testing
