#include "door/call_time.h"

#include "door/caller_info.h"
#include "pc/clock/clock.h"

namespace reeltrove {

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;

}  // namespace

std::int32_t SecondsNow() { return pc::SecondsOfDay(pc::GetTime()); }

std::int32_t SecondsSince(std::int32_t start) {
  const std::int32_t now = SecondsNow();
  return now >= start ? now - start : now + kSecondsPerDay - start;
}

std::int16_t MinutesUsed() {
  const std::int32_t start = CallerInfo.StartHour * 3600 + CallerInfo.StartMinute * 60 + CallerInfo.StartSecond;
  return static_cast<std::int16_t>(SecondsSince(start) / 60);
}

std::int16_t MinutesRemaining() { return static_cast<std::int16_t>(CallerInfo.MinutesLeft - MinutesUsed()); }

}  // namespace reeltrove
