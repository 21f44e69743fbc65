#include "door/setup/chain_drop_file.h"

#include <string>
#include <string_view>

#include "door/caller_info.h"
#include "door/setup/drop_file.h"
#include "pc/dos/text_file.h"

namespace reeltrove {

namespace {

constexpr TextDropFile kChainTxt{"chain.txt", "chain.txt", "CHAIN.TXT", kErrorReadingFrom, "!", 21};
// Line 20 on a call at the board's own keyboard, in place of the caller's speed.
constexpr std::string_view kLocalSpeedWord = "KB";
constexpr std::int32_t kSecondsPerMinute = 60;
// A sysop's "no limit" is a day's seconds and more: the status row shows three digits.
constexpr std::int32_t kMostMinutes = 999;

// Line 16 is the seconds left with two decimals ("  3540.00"); the whole minutes in it, or 0 for
// a line that begins with no number.
std::int16_t MinutesOfSeconds(std::string_view line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  std::int64_t seconds = 0;
  for (const char c : line) {
    if (c < '0' || c > '9') break;
    seconds = seconds * 10 + (c - '0');
    if (seconds / kSecondsPerMinute > kMostMinutes) return kMostMinutes;
  }
  return static_cast<std::int16_t>(seconds / kSecondsPerMinute);
}

}  // namespace

void ReadChainTxt() {
  CallerRecord& c = CallerInfo;
  TextDropFileReader file(kChainTxt);
  pc::ShortText alias;
  pc::ShortText realName;
  std::int32_t remote = 0;
  pc::ShortText secondsLeft;
  pc::ShortText speed;
  file.Skip(1);  // the caller's number in the board's user list
  file.Text(alias);
  file.Text(realName);
  file.Skip(7);  // callsign, age, sex, gold, last call, screen columns and rows
  file.Number16(c.SecurityLevel);
  file.Skip(2);  // co-sysop, sysop
  file.Flag("1", c.GraphicsMode);
  file.Number(remote);
  file.Text(secondsLeft);
  file.Skip(3);  // the board's directories and its log
  file.Text(speed);
  file.Number16(c.ComPort);
  file.Finish();

  c.UserName = realName.empty() ? alias : realName;
  c.MinutesLeft = MinutesOfSeconds(secondsLeft);
  bool converted = false;
  const std::int32_t bps = pc::ConvertWholeText(speed, &converted);
  const bool local = remote == 0 || speed == kLocalSpeedWord || !converted;
  c.BaudRate = local ? 0 : bps;
  if (local) c.ComPort = 0;
}

}  // namespace reeltrove
