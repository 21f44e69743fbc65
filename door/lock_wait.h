#pragma once
// The door's wait for the request queue's lock while another program holds it (a night run, a door
// that hangs, a sysop's editor): never silent and never deaf. After a moment both sides are told
// to wait and the sysop's status row says who holds the lock; the call is looked after meanwhile
// (a hang-up, F9 and the time allowance end it, before anything is written); after kLockWaitLimitMs
// the door gives up and the request is refused as any that cannot be recorded.
#include <cstdint>

#include "pc/dos/file_lock.h"

namespace reeltrove {

// How long before both sides are told, and how long before the door gives up.
inline constexpr std::uint32_t kLockMomentMs = 1500;
inline constexpr std::uint32_t kLockWaitLimitMs = 30000;

// The door's lock waiter (pc::dos::SetLockWaiter): false once the limit has passed.
bool DoorLockWait(const pc::dos::LockWait& wait);

}  // namespace reeltrove
