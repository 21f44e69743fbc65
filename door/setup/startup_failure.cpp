/*
 * Passes one failure message to the local screen and the logs, while a waiting caller gets only
 * the fixed notice, without the reason. Halt must come last, since it does not return.
 */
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
