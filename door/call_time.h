#pragma once
// The clock of the call: seconds of the day, and the minutes the caller has used and has left.
#include <cstdint>

namespace reeltrove {

// Seconds since midnight now.
std::int32_t SecondsNow();
// Seconds from a start reading to now, across midnight.
std::int32_t SecondsSince(std::int32_t start);
// The same from start to a later reading of seconds since midnight.
std::int32_t SecondsBetween(std::int32_t start, std::int32_t later);
// Seconds since midnight when the call began.
std::int32_t CallStartSeconds();

// Whole minutes since the call began.
std::int16_t MinutesUsed();
// The caller's allowance less the minutes used.
std::int16_t MinutesRemaining();

}  // namespace reeltrove
