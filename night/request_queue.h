#pragma once
// The request queue: "flagfile", which doors append to, and the work file the night runner
// takes it over as, so that requests appended during a run wait for the next one.
#include "pc/dos/dos_file.h"
#include "pc/dos/flag_record.h"

namespace dusktrove {

using pc::kFlagFile;
inline constexpr char kWorkFile[] = "flagfile.run";

// Renames "flagfile" to the work file under the doors' lock. Returns 0, the DOS error 2 when
// there is no "flagfile", or the DOS error that kept it from being taken.
int TakeOverQueue();

}  // namespace dusktrove
