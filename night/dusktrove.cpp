/*
 * Hands NightRun to pc::RunProgram, whose result becomes the exit code main returns.
 */
#include "night/dusktrove.h"

#include "night/night_run.h"
#include "platform/program/halt.h"
#include "platform/machine/platform_reset.h"

namespace dusktrove {

int DuskTroveMain() {
  return pc::RunProgram(NightRun);
}

void ResetDuskTrove() { pc::ResetPlatform(); }

}  // namespace dusktrove
