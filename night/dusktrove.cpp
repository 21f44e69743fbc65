#include "night/dusktrove.h"

#include "night/night_run.h"
#include "platform/halt.h"
#include "platform/platform_reset.h"

namespace dusktrove {

int DuskTroveMain() {
  return pc::RunProgram(NightRun);
}

void ResetDuskTrove() { pc::ResetPlatform(); }

}  // namespace dusktrove
