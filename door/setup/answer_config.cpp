/*
 * Reads the four numbers of the answer configuration and checks their ranges. Each wrong file ends
 * in StartupFailure, so settings that are returned have passed every check.
 */
#include "door/setup/answer_config.h"

#include "door/setup/startup_failure.h"
#include "pc/dos/text_file.h"

namespace reeltrove {

namespace {

constexpr std::int32_t kHighestSecurityLevel = 32767;  // what DOOR32.SYS's readers take

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

[[noreturn]] void WrongLine(const std::string& configName, const std::string& what) {
  StartupFailure(std::string(1, kMessageMark) + " Error in answer configuration " + Quoted(configName) + ": " + what +
                 "!");
}

}  // namespace

AnswerSettings ReadAnswerConfig(const std::string& configName) {
  pc::TextReader file;
  if (file.Open(configName, pc::LineEnds::kLfWhenNoCr) != pc::dos::error::kNone) {
    StartupFailure("* Error- Unable to open file " + Quoted(configName) + "!");
  }
  // Read in 32 bits so that 40000, say, reaches the range check as it is; the narrowing to 16 bits
  // further down then loses nothing.
  std::int32_t security = 0;
  AnswerSettings settings;
  // The reads follow the order of the lines. None is checked by itself: TakeError answers for all
  // four afterwards.
  file.ReadNumber(security);
  file.ReadNumber(settings.Minutes);
  file.ReadNumber(settings.FirstNode);
  file.ReadNumber(settings.LastNode);
  const bool readWhole = file.TakeError() == pc::dos::error::kNone;
  file.Close();
  if (!readWhole) WrongLine(configName, "a line is not a number");
  if (security < 0 || security > kHighestSecurityLevel) WrongLine(configName, "line 1, the security level, is not 0 to 32767");
  if (settings.Minutes < 1) WrongLine(configName, "line 2, the minutes of a call, is not 1 or more");
  // A range of one node is allowed: 5 and 5 pass, 5 and 4 do not.
  if (settings.FirstNode < 1 || settings.LastNode < settings.FirstNode) {
    WrongLine(configName, "lines 3 and 4 are not a first and a last node number from 1 up");
  }
  settings.SecurityLevel = static_cast<std::int16_t>(security);
  return settings;
}

}  // namespace reeltrove
