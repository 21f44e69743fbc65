/*
 * Called again and again during one wait: each call rests briefly and returns true to go on
 * waiting, and the wait is reported once at most. The start tick and the told flag carry over
 * between calls until a new wait begins.
 */
#include "night/lock_wait.h"

#include <string>

#include "pc/clock/clock.h"
#include "pc/log/log_report.h"
#include "pc/log/system_log.h"

namespace dusktrove {

namespace {

constexpr std::uint32_t kRestMs = 100;
constexpr std::uint32_t kMsPerTick = 55;

std::uint16_t startTick = 0;
bool told = false;

}  // namespace

bool NightLockWait(const pc::dos::LockWait& wait) {
  if (wait.begins) {
    startTick = pc::BiosTicks();
    told = false;
  }
  // The cast keeps the difference right when the count passes 65535: from 65530 to 13 is 19 ticks,
  // and 19 * 55 = 1045 reaches the 1000 ms, where 18 ticks give 990.
  if (!told && static_cast<std::uint16_t>(pc::BiosTicks() - startTick) * kMsPerTick >= kLockMomentMs) {
    told = true;
    const std::string holder = pc::dos::LockHolder(wait.file);
    const std::string text = "waiting for the lock on " + std::string(wait.name) +
                             (holder.empty() ? " (its holder is not known here)" : ", held by " + holder);
    pc::SystemLog(pc::LogPriority::kWarning, "night run: " + text);
    pc::ReportToStderr("dusktrove: " + text);
  }
  pc::IdleUpTo(kRestMs);
  return true;
}

}  // namespace dusktrove
