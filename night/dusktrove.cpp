#include "night/dusktrove.h"

#include "night/night_run.h"
#include "platform/halt.h"

namespace dusktrove {

int DuskTroveMain() {
  return pc::RunProgram(NightRun);
}

void ResetDuskTrove() { pc::ResetExitProcs(); }

}  // namespace dusktrove
