/*
 * Routes report lines by whether the local screen is seen: unseen, they go to logReport at once;
 * seen, ReportToStderr holds them and ReportToLog drops them.
 */
#include "pc/log/log_report.h"

#include <cstdio>
#include <utility>

#include "pc/machine/machine.h"

namespace pc {

namespace {

void WriteToStderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

std::function<void(std::string_view)> logReport = WriteToStderr;
std::vector<std::string> heldReports;

}  // namespace

bool ScreenUnseen() {
  const DisplayDevice* display = TheMachine().display;
  return display == nullptr || display->Headless();
}

void ReportToLog(std::string_view text) {
  if (ScreenUnseen()) logReport(text);
}

void ReportToStderr(std::string_view text) {
  if (ScreenUnseen()) {
    logReport(text);
  } else {
    heldReports.emplace_back(text);
  }
}

// The exchange leaves an empty list, so no line is handed out twice.
std::vector<std::string> TakeHeldReports() { return std::exchange(heldReports, {}); }

void SetLogReport(std::function<void(std::string_view)> report) {
  // An empty function restores stderr, so logReport can be called without a check.
  logReport = report ? std::move(report) : WriteToStderr;
}

}  // namespace pc
