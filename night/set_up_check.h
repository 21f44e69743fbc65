#pragma once
// dusktrove --check: what tonight's run will need, read and tried as the run would, without
// restoring anything: dusktrov.cfg and its paths, the command interpreter and TAPE on this PATH,
// the volumes tape.cfg lists (and, through TAPE find, whether they hold the source path), the queue
// and the logs; each queued request's restore command is shown as it would run.
#include <ostream>

#include "pc/program/set_up_check.h"

namespace dusktrove {

pc::SetUpFindings CheckNightSetUp();

// Checks and writes the findings to out; returns the exit code (0 all well, 1 otherwise).
int RunNightCheck(std::ostream& out);

}  // namespace dusktrove
