/*
 * Reads five text drop-file formats into CallerInfo, each as a fixed run of skips and field calls
 * in the file's line order, so one call added or dropped shifts the fields after it. Values are
 * stored as they are read: a failed read leaves CallerInfo partly filled, and Finish then ends the
 * door.
 */
#include "door/setup/text_drop_files.h"

#include <string>

#include "door/caller_info.h"
#include "door/setup/dorinfo_name.h"
#include "door/setup/drop_file.h"
#include "pc/dos/text_file.h"

namespace reeltrove {

namespace {

// The last number must equal the lines the reader takes, or the short-file check misleads:
// ReadDoorSys takes 1 + 1 + 7 + 3 + 2 + 1 + 3 + 1 + 1 = 20.
constexpr TextDropFile kDoorSys{"door.sys", "door.sys", "DOOR.SYS", kCouldNotReadFrom, "", 20};
constexpr int kDorinfoLines = 12;
constexpr TextDropFile kCallinfo{"callinfo.bbs", "callinfo.bbs", "CALLINFO.BBS", kErrorReadingFrom, "!", 29};
constexpr TextDropFile kSfdoors{"sfdoors.dat", "sfdoors.dat", "SFDOORS.DAT", kErrorReadingFrom, "!", 11};
constexpr TextDropFile kTritel{"tritel.sys", "TRITEL.SYS", "TRITEL.SYS", kErrorReadingFrom, "!", 13};

// CALLINFO.BBS's speed codes: the code is the index.
constexpr std::int32_t kCallinfoSpeeds[] = {2400, 300, 1200, 9600, 19200, 0};

void SetCallinfoSpeed(const pc::ShortText& line) {
  bool converted = false;
  const std::int32_t code = pc::ConvertWholeText(line, &converted);  // a line that does not convert is code 0
  constexpr auto kCodes = static_cast<std::int32_t>(std::size(kCallinfoSpeeds));
  // Code 3 gives 9600; a code outside 0 to 5 leaves BaudRate as it was.
  if (code >= 0 && code < kCodes) CallerInfo.BaudRate = kCallinfoSpeeds[code];
}

}  // namespace

void ReadDoorSys() {
  CallerRecord& c = CallerInfo;
  TextDropFileReader file(kDoorSys);
  file.PortDigit(c.ComPort);
  // Both branches take exactly one line, which keeps the later fields aligned.
  if (c.ComPort != 0) {
    file.Number(c.BaudRate);
  } else {
    file.Skip(1);  // the speed of a local call is never taken
    c.BaudRate = 0;
  }
  file.Skip(7);
  file.Text(c.UserName);
  file.Text(c.UserLocation);
  file.Text(c.UserPhone);
  file.Skip(2);
  file.Number16(c.SecurityLevel);
  file.Skip(3);
  file.Number16(c.MinutesLeft);
  file.Flag("GR", c.GraphicsMode);
  file.Finish();
}

void ReadDorinfo() {
  CallerRecord& c = CallerInfo;
  const std::string name = DorinfoFileName();
  // The views point into name, which therefore has to live until Finish.
  const TextDropFile dorinfo{name, name, name, kErrorReadingFrom, "", kDorinfoLines};
  TextDropFileReader file(dorinfo);
  file.Skip(3);
  file.PortDigit(c.ComPort);
  file.Number(c.BaudRate);
  file.Skip(1);
  pc::ShortText firstName;
  pc::ShortText lastName;
  file.Text(firstName);
  file.Text(lastName);
  // Joined only when both parts were read; otherwise UserName keeps its earlier value.
  if (!file.Failed()) c.UserName = pc::Short(firstName + " " + lastName);
  file.Text(c.UserLocation);
  file.Flag("1", c.GraphicsMode);
  file.Number16(c.SecurityLevel);
  file.Number16(c.MinutesLeft);
  file.Finish();
}

void ReadCallinfo() {
  CallerRecord& c = CallerInfo;
  TextDropFileReader file(kCallinfo);
  file.Text(c.UserName);
  pc::ShortText speedCode;
  file.Text(speedCode);
  // Without the check, a failed read would leave speedCode empty and still have it taken as a
  // code.
  if (!file.Failed()) SetCallinfoSpeed(speedCode);
  file.Text(c.UserLocation);
  file.Number16(c.SecurityLevel);
  file.Number16(c.MinutesLeft);
  file.Flag("COLOR", c.GraphicsMode);
  file.Skip(10);
  file.Text(c.UserPhone);
  file.Skip(11);
  file.PortDigit(c.ComPort);
  file.Finish();
}

void ReadSfdoors() {
  CallerRecord& c = CallerInfo;
  TextDropFileReader file(kSfdoors);
  file.Skip(1);
  file.Text(c.UserName);
  file.Skip(2);
  file.Number(c.BaudRate);
  // The port is a bare number here and in TRITEL.SYS; PortDigit would look for a fourth character
  // and give 0 for a line of just 2.
  file.Number16(c.ComPort);
  file.Number16(c.MinutesLeft);
  file.Skip(2);
  file.Flag("TRUE", c.GraphicsMode);
  file.Number16(c.SecurityLevel);
  file.Finish();
}

void ReadTritel() {
  CallerRecord& c = CallerInfo;
  TextDropFileReader file(kTritel);
  file.Skip(1);
  file.Text(c.UserName);
  file.Skip(1);
  file.Number16(c.SecurityLevel);
  file.Skip(1);
  file.Flag("Y", c.GraphicsMode);
  file.Number16(c.MinutesLeft);
  file.Skip(4);
  file.Number16(c.ComPort);
  file.Number(c.BaudRate);
  file.Finish();
}

}  // namespace reeltrove
