/*
 * Sends report lines to a replaceable function, stderr at first, while the local screen is unseen,
 * and drops them otherwise.
 */
#include "platform/log_report.h"

#include <cstdio>

#include "platform/machine.h"

namespace pc {

namespace {

void WriteToStderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

std::function<void(std::string_view)> logReport = WriteToStderr;

}  // namespace

bool ScreenUnseen() {
  const DisplayDevice* display = TheMachine().display;
  // The null test comes first, so Headless is not called on a missing display.
  return display == nullptr || display->Headless();
}

void ReportToLog(std::string_view text) {
  if (ScreenUnseen()) logReport(text);
}

void SetLogReport(std::function<void(std::string_view)> report) {
  logReport = report ? std::move(report) : WriteToStderr;
}

}  // namespace pc
