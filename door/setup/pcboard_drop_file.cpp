#include "door/setup/pcboard_drop_file.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "door/caller_info.h"
#include "door/setup/drop_file.h"
#include "door/setup/file_exists.h"
#include "door/setup/startup_failure.h"
#include "pc/dos/dos_file.h"
#include "pc/dos/text_file.h"

namespace reeltrove {

namespace {

namespace dos = pc::dos;

// PCBOARD.SYS: one record of the call.
constexpr std::size_t kPcbSysRecordSize = 128;
constexpr std::size_t kGraphicsFlagAt = 11;
constexpr std::size_t kSpeedAt = 18, kSpeedWidth = 5;
constexpr std::size_t kUserRecordNumberAt = 23;
constexpr std::size_t kNameAt = 84, kNameWidth = 25;
constexpr std::size_t kMinutesLeftAt = 109;
constexpr std::size_t kPortDigitAt = 125;
constexpr std::uint8_t kGraphicsYes = 'Y';

// USERS: the BBS's caller records, counted from 1, with no header.
constexpr std::size_t kUserRecordSize = 400;
constexpr std::size_t kCityAt = 25, kCityWidth = 24;
constexpr std::size_t kPhoneAt = 61, kPhoneWidth = 13;
constexpr std::size_t kSecurityLevelAt = 107;

constexpr std::string_view kPcbSysLookup = "pcboard.sys";
constexpr std::string_view kPcbSysShown = "PCBOARD.SYS";
constexpr std::string_view kUsersLookup = "USERS";
constexpr std::string_view kUsersOpen = "users";
constexpr std::string_view kUsersShown = "USERS";

using PcbSysRecord = std::array<std::uint8_t, kPcbSysRecordSize>;
using PcbUserRecord = std::array<std::uint8_t, kUserRecordSize>;

// The whole of record index (from 0) of a file of fixed-size records; false when any of it is not
// there or the file does not close.
bool ReadRecord(dos::File& file, std::int16_t index, std::span<std::uint8_t> record) {
  if (index < 0) return false;
  bool whole = file.Seek(static_cast<std::int64_t>(index) * static_cast<std::int64_t>(record.size())) ==
               dos::error::kNone;
  std::size_t filled = 0;
  while (whole && filled < record.size()) {
    int readError = dos::error::kNone;
    const long count = file.Read(record.data() + filled, record.size() - filled, &readError);
    if (count <= 0) whole = false;
    else filled += static_cast<std::size_t>(count);
  }
  return file.Close() == dos::error::kNone && whole;
}

// Opens one record file for reading and writing and reads record index, or ends the door.
void ReadRecordOrFail(std::string_view lookupName, std::string_view shownName, std::int16_t index,
                      std::span<std::uint8_t> record) {
  dos::File file;
  if (file.Open(CallerInfo.DropFilePath + std::string(lookupName), dos::OpenMode::kReadWrite) != dos::error::kNone) {
    StartupFailure(CannotOpenMessage(shownName));
  }
  if (!ReadRecord(file, index, record)) StartupFailure(ReadFailureMessage(kErrorReadingFrom, shownName, "!"));
}

// A fixed-width text field, every byte one character, trimmed of spaces.
pc::ShortText TrimmedField(std::span<const std::uint8_t> record, std::size_t at, std::size_t width) {
  pc::ShortText text(reinterpret_cast<const char*>(record.data() + at), width);
  TrimSpaces(text);
  return text;
}

std::uint16_t Word(std::span<const std::uint8_t> record, std::size_t at) {
  return static_cast<std::uint16_t>(record[at] | record[at + 1] << 8);
}

// The caller's record index in USERS: the record number less one, in 16-bit arithmetic.
std::int16_t UserRecordIndex(const PcbSysRecord& call) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(Word(call, kUserRecordNumberAt) - 1));
}

void TakeCallerDetails(const PcbSysRecord& call, const PcbUserRecord& user) {
  CallerRecord& c = CallerInfo;
  c.ComPort = static_cast<std::int16_t>(call[kPortDigitAt] - '0');
  bool converted = false;
  c.BaudRate = pc::ConvertWholeText(TrimmedField(call, kSpeedAt, kSpeedWidth), &converted);
  c.UserName = TrimmedField(call, kNameAt, kNameWidth);
  c.UserLocation = TrimmedField(user, kCityAt, kCityWidth);
  c.GraphicsMode = call[kGraphicsFlagAt] == kGraphicsYes ? 1 : 0;
  c.SecurityLevel = user[kSecurityLevelAt];
  c.MinutesLeft = static_cast<std::int16_t>(Word(call, kMinutesLeftAt));
  c.UserPhone = TrimmedField(user, kPhoneAt, kPhoneWidth);
}

}  // namespace

void TrimSpaces(pc::ShortText& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == pc::ShortText::npos) {
    text.clear();
    return;
  }
  text.erase(0, first);
  text.erase(text.find_last_not_of(' ') + 1);
}

void ReadPcboard() {
  const std::string& path = CallerInfo.DropFilePath;
  if (!FileExists(path + std::string(kPcbSysLookup))) StartupFailure(NotFoundMessage(kPcbSysShown));
  if (!FileExists(path + std::string(kUsersLookup))) StartupFailure(NotFoundMessage(kUsersShown));
  PcbSysRecord call{};
  ReadRecordOrFail(kPcbSysLookup, kPcbSysShown, 0, call);
  PcbUserRecord user{};
  ReadRecordOrFail(kUsersOpen, kUsersShown, UserRecordIndex(call), user);
  TakeCallerDetails(call, user);
}

}  // namespace reeltrove
