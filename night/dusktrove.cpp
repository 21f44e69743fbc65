/*
 * Runs the night run as a program body under pc::RunProgram, with its own lock waiter in force.
 */
#include "night/dusktrove.h"

#include "machines/platform_reset.h"
#include "night/lock_wait.h"
#include "night/night_run.h"
#include "pc/program/halt.h"

namespace dusktrove {

int DuskTroveMain() {
  return pc::RunProgram([] {
    // Constructing a machine clears the waiter through ResetPlatform, so it is set here, before
    // NightRun starts.
    pc::dos::SetLockWaiter(NightLockWait);
    NightRun();
  });
}

void ResetDuskTrove() { pc::ResetPlatform(); }

}  // namespace dusktrove
