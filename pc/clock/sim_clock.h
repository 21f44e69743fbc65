#pragma once
// The simulated clock of the tests: virtual time that delays and rests advance, with what else
// happens while the machine rests.
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/machine/devices.h"

namespace pc::sim {

// Virtual time in milliseconds since midnight of the first day; delays and rests advance it.
class SimClock : public ClockDevice {
 public:
  TimeOfDay Now() override;
  std::uint32_t TicksSinceMidnight() override;
  void Delay(std::uint32_t milliseconds) override {
    delays.push_back(milliseconds);
    Advance(milliseconds);
    if (afterRest) afterRest();
  }
  void Rest() override {
    Advance(restStepMs);
    if (afterRest) afterRest();
  }
  // Noted, and one idle pass as Rest: tests that count passes see the same passes.
  void RestUpTo(std::uint32_t longestMs) override {
    restLimits.push_back(longestMs);
    Rest();
  }

  void Set(int hour, int minute, int second) { nowMs = (hour * 3600LL + minute * 60LL + second) * 1000; }
  void Advance(std::int64_t milliseconds) { nowMs += milliseconds; }
  std::int64_t NowMs() const { return nowMs; }

  std::int64_t nowMs = 12LL * 3600 * 1000;  // noon
  std::int64_t restStepMs = 100;            // one idle pass of a busy wait
  std::vector<std::uint32_t> delays;        // the pauses asked for, in order
  std::vector<std::uint32_t> restLimits;    // the longest rests asked for (RestUpTo), in order
  std::function<void()> afterRest;          // what else happens while the machine rests
};

}  // namespace pc::sim
