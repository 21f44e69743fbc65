#pragma once
// reeltrove --check CONFIG: what a call of this node will need, read and tried as the call would,
// before a caller trips over it: the configuration, the drop-file directory, the door's directory,
// the index screens and catalogues, the queue and the outcome file. Nothing is changed.
#include <ostream>

#include "pc/program/set_up_check.h"

namespace reeltrove {

// The findings for the command line TakeCommandLine took (CONFIG, or --drop-file, or --answer).
pc::SetUpFindings CheckDoorSetUp();

// Checks and writes the findings to out; returns the exit code (0 all well, 1 otherwise).
int RunDoorCheck(std::ostream& out);

}  // namespace reeltrove
