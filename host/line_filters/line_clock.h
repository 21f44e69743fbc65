#pragma once
// The clock of a filter that waits (the charset probe's second, the rest of a key's escape
// sequence): the system's monotonic time in milliseconds by default, a scripted one in tests.
#include <cstdint>
#include <functional>

namespace pc {

using LineClock = std::function<std::int64_t()>;

// The system's monotonic time in milliseconds.
std::int64_t SteadyClockMs();

}  // namespace pc
