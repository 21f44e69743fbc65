/*
 * Reads the steady clock, whose epoch is arbitrary: only differences between readings mean
 * anything.
 */
#include "host/line_filters/line_clock.h"

#include <chrono>

namespace pc {

std::int64_t SteadyClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace pc
