#pragma once
// The system clock in local time, and rests that wake when a watched descriptor has input.
#include <vector>

#include "platform/devices.h"

namespace pc::linux_host {

class SystemClock : public ClockDevice {
 public:
  TimeOfDay Now() override;
  std::uint32_t TicksSinceMidnight() override;
  void Delay(std::uint32_t milliseconds) override;
  void Rest() override;

  // A descriptor whose input ends a rest early (the terminal, the serial receive side).
  void WatchDescriptor(int fd) { watched_.push_back(fd); }

 private:
  std::vector<int> watched_;
};

}  // namespace pc::linux_host
