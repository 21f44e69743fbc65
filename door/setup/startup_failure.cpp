#include "door/setup/startup_failure.h"

#include <string>

#include "door/setup/caller_line_choice.h"
#include "pc/log/log_report.h"
#include "pc/log/system_log.h"
#include "pc/program/halt.h"
#include "pc/screen/console.h"

namespace reeltrove {

namespace {
constexpr std::string_view kTwoBeeps = "\a\a";
constexpr std::string_view kLineEnd = "\r\n";
constexpr int kStartupFailureExitCode = 0;
// What a caller on the network reads before the call ends: plain ASCII, whatever the caller's
// terminal; the reason is the sysop's.
constexpr std::string_view kCallerNotice = "\r\nSorry, the door cannot start now. Please try again later.\r\n";
}  // namespace

void StartupFailure(std::string_view message) {
  pc::console::Write(kTwoBeeps);
  pc::console::Write(message);
  pc::console::Write(kLineEnd);
  pc::ReportToLog(message);
  pc::SystemLog(pc::LogPriority::kError, "cannot start: " + std::string(message));
  TellWaitingCaller(kCallerNotice);
  pc::Halt(kStartupFailureExitCode);
}

}  // namespace reeltrove
