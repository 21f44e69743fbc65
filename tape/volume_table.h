#pragma once
// The volumes TAPE knows: "tape.cfg" in the current directory, in the layout of
// pc/dos/tape_config.h.
#include <string>

#include "pc/dos/tape_config.h"
#include "tape/fault.h"

namespace tape {

inline constexpr const char* kVolumeTable = pc::kTapeConfig;

// Looks up a volume's path; the fault says why when there is none.
Fault FindVolume(int volume, std::string* path);

}  // namespace tape
