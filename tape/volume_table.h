#pragma once
// The volumes TAPE knows: "tape.cfg" in the current directory, one line per volume (its number,
// white space, the path of an archive file or tape device); "#" at the start of a line or after
// white space begins a comment.
#include <string>

#include "tape/fault.h"

namespace tape {

inline constexpr char kVolumeTable[] = "tape.cfg";

// Looks up a volume's path; the fault says why when there is none.
Fault FindVolume(int volume, std::string* path);

}  // namespace tape
