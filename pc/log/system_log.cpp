/*
 * Passes events to the one installed sink.
 */
#include "pc/log/system_log.h"

#include <utility>

namespace pc {

namespace {

std::function<void(LogPriority, std::string_view)> systemLogSink;

}  // namespace

void SystemLog(LogPriority priority, std::string_view message) {
  // Calling an empty std::function would throw, so without a sink the event is dropped.
  if (systemLogSink) systemLogSink(priority, message);
}

void SetSystemLog(std::function<void(LogPriority, std::string_view)> sink) { systemLogSink = std::move(sink); }

}  // namespace pc
