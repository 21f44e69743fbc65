#include "door/setup/startup_failure.h"

#include <string>

#include "platform/screen/console.h"
#include "platform/program/halt.h"
#include "platform/log/log_report.h"
#include "platform/log/system_log.h"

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
  pc::Halt(kStartupFailureExitCode);
}

}  // namespace reeltrove
