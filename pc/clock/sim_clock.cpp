/*
 * Derives the time of day and tick count from one millisecond counter, taken modulo a day so that
 * both restart at midnight.
 */
#include "pc/clock/sim_clock.h"

namespace pc::sim {

namespace {
constexpr std::int64_t kMsPerDay = 86400LL * 1000;
}

TimeOfDay SimClock::Now() {
  const std::int64_t ms = nowMs % kMsPerDay;
  TimeOfDay time;
  time.hour = static_cast<std::uint16_t>(ms / 3600000);
  time.minute = static_cast<std::uint16_t>(ms / 60000 % 60);
  time.second = static_cast<std::uint16_t>(ms / 1000 % 60);
  time.hundredths = static_cast<std::uint16_t>(ms / 10 % 100);
  return time;
}

// Multiplying first keeps the precision, and needs 64 bits: noon, 43200000 ms, gives 786520 ticks.
std::uint32_t SimClock::TicksSinceMidnight() {
  // The BIOS counts 1573040 ticks a day.
  return static_cast<std::uint32_t>((nowMs % kMsPerDay) * 1573040 / kMsPerDay);
}

}  // namespace pc::sim
