#pragma once
// The system log's events captured for the life of the object, instead of sent anywhere.
#include <string>
#include <vector>

#include "pc/log/system_log.h"

namespace testsupport {

class SystemLogCapture {
 public:
  SystemLogCapture() {
    pc::SetSystemLog([this](pc::LogPriority priority, std::string_view message) {
      events.push_back(Event{priority, std::string(message)});
    });
  }
  ~SystemLogCapture() { pc::SetSystemLog(nullptr); }
  SystemLogCapture(const SystemLogCapture&) = delete;
  SystemLogCapture& operator=(const SystemLogCapture&) = delete;

  struct Event {
    pc::LogPriority priority;
    std::string message;
  };

  // The messages logged so far, one per event.
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const Event& event : events) messages.push_back(event.message);
    return messages;
  }

  std::vector<Event> events;
};

}  // namespace testsupport
