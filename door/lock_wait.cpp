/*
 * Each call is one poll of a held lock: it tends the call, measures the time since the wait began,
 * then gives up or rests briefly and returns true. The start tick and the told flag stay in
 * TheCall between polls, so the first poll of a wait must have begins set.
 */
#include "door/lock_wait.h"

#include <string>

#include "door/door_call.h"
#include "door/io/door_input.h"
#include "door/io/door_output.h"
#include "door/io/status_line.h"
#include "pc/clock/clock.h"
#include "pc/log/system_log.h"
#include "pc/screen/pc_colour.h"

namespace reeltrove {

namespace {

constexpr std::uint32_t kRestMs = 100;
constexpr std::uint32_t kMsPerTick = 55;

std::uint16_t& startTick = TheCall.lockWaitStart;
bool& told = TheCall.lockWaitTold;

// The 16-bit cast keeps the difference right when the tick count wraps: from 65530 to 4 is 10
// ticks, or 550 ms.
std::uint32_t WaitedMs() { return static_cast<std::uint16_t>(pc::BiosTicks() - startTick) * kMsPerTick; }

// Both sides told to wait, and the sysop whom the lock belongs to.
void TellTheWait(const pc::dos::LockWait& wait) {
  const std::string holder = pc::dos::LockHolder(wait.file);
  const std::string text = std::string(wait.name) + " is locked" + (holder.empty() ? "" : " by " + holder);
  pc::SystemLog(pc::LogPriority::kWarning, "waiting for the lock: " + text);
  ShowStatusNotice("Waiting: " + text);
  DoorWriteLn(" ");
  DoorSetColor(pc::colour::kLightGrey, pc::colour::kBlack);
  DoorWriteLn("One moment please...");
}

}  // namespace

bool DoorLockWait(const pc::dos::LockWait& wait) {
  if (wait.begins) {
    startTick = pc::BiosTicks();
    told = false;
  }
  TendCall();
  const std::uint32_t waited = WaitedMs();
  if (waited >= kLockWaitLimitMs) {
    pc::SystemLog(pc::LogPriority::kError, std::string(wait.name) + " stayed locked for " +
                                                std::to_string(kLockWaitLimitMs / 1000) + " seconds: the door gave up");
    return false;
  }
  // At 55 ms a tick this first holds at 28 ticks (1540 ms); told keeps later polls from repeating
  // the message.
  if (!told && waited >= kLockMomentMs) {
    told = true;
    TellTheWait(wait);
  }
  pc::IdleUpTo(kRestMs);
  return true;
}

}  // namespace reeltrove
