#pragma once
// The night run's wait for a lock another program holds (the request queue while a door appends,
// the run log while another run goes on, a door or an editor that hangs): after a moment it says
// on stderr and in the system log that it waits, for which file and, where the system can tell,
// for whom. It waits as long as it takes: a run is unattended, and the doors give up instead.
#include <cstdint>

#include "pc/dos/file_lock.h"

namespace dusktrove {

inline constexpr std::uint32_t kLockMomentMs = 1000;

// The night run's lock waiter (pc::dos::SetLockWaiter).
bool NightLockWait(const pc::dos::LockWait& wait);

}  // namespace dusktrove
