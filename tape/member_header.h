#pragma once
// A member of a volume as TAPE sees it, whichever reader read its header, and the one rule for
// which members can be restored (a restore and the catalogue both follow it).
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace tape {

enum class MemberType { kRegular, kDirectory, kSymlink, kHardLink, kDevice, kFifo, kOther };

struct MemberHeader {
  std::string pathname;
  MemberType type = MemberType::kOther;
  std::string linkTarget;   // what a symlink or hard link points to
  std::int64_t size = 0;    // the size its header gives (-1 when it gives none: the data says)
  mode_t permissions = 0;
  timespec modified{};
  std::int64_t headerOffset = 0;  // where its header starts in the volume's (uncompressed) stream
};

// Why the member cannot be restored (a link, a device, a name that climbs out with ..), as the end
// of a sentence about it; empty when it can.
std::string WhyNotRestorable(const MemberHeader& member);

}  // namespace tape
