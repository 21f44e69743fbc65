#pragma once
// The system clock in local time, and rests that wake when a watched descriptor has input or
// another thread asks for it.
#include <poll.h>

#include <functional>
#include <map>
#include <vector>

#include "pc/machine/devices.h"

namespace pc::linux_host {

class SystemClock : public ClockDevice {
 public:
  SystemClock();
  ~SystemClock() override;
  SystemClock(const SystemClock&) = delete;
  SystemClock& operator=(const SystemClock&) = delete;

  TimeOfDay Now() override;
  DateOfDay Today() override;
  std::uint32_t TicksSinceMidnight() override;
  void Delay(std::uint32_t milliseconds) override;
  void Rest() override;
  void RestUpTo(std::uint32_t longestMs) override;

  // A descriptor whose input ends a rest early (the terminal). One that hangs up is dropped,
  // after onHangUp (when given) has been called.
  void WatchDescriptor(int fd, std::function<void()> onHangUp = {});

  // Ends the rest in progress, or the next one, at once. Safe from any thread (a receive
  // thread calls it when it has put a character where the program will look).
  void Wake();

 private:
  // Takes the pending wake-ups, so the next rest rests again.
  void DrainWakeups();

  // The wake-up descriptor first, then the watched ones.
  std::vector<pollfd> polled_;
  std::map<int, std::function<void()>> onHangUp_;
  int wakeFd_ = -1;
};

}  // namespace pc::linux_host
