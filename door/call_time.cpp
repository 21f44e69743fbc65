/*
 * Derives the caller's time used and left from the clock and CallerInfo's start time, storing
 * nothing between calls.
 */
#include "door/call_time.h"

#include "door/caller_info.h"
#include "pc/clock/clock.h"

namespace reeltrove {

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;

}  // namespace

std::int32_t SecondsNow() { return pc::SecondsOfDay(pc::GetTime()); }

std::int32_t SecondsSince(std::int32_t start) { return SecondsBetween(start, SecondsNow()); }

std::int32_t SecondsBetween(std::int32_t start, std::int32_t later) {
  // A smaller later reading means one midnight passed: 86390 to 20 gives 30. Full days elapsed are
  // lost.
  return later >= start ? later - start : later + kSecondsPerDay - start;
}

std::int32_t CallStartSeconds() {
  return CallerInfo.StartHour * 3600 + CallerInfo.StartMinute * 60 + CallerInfo.StartSecond;
}

std::int16_t MinutesUsed() { return static_cast<std::int16_t>(SecondsSince(CallStartSeconds()) / 60); }

// Goes negative past the allowance: 60 less 75 gives -15.
std::int16_t MinutesRemaining() { return static_cast<std::int16_t>(CallerInfo.MinutesLeft - MinutesUsed()); }

}  // namespace reeltrove
