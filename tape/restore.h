#pragma once
// TAPE restore: one member of a volume written to a target file.
#include <cstdint>
#include <string>

#include "tape/tape_result.h"

namespace tape {

struct RestoreRequest {
  std::string source;  // a DOS-style path naming the member
  std::string target;  // a DOS-style path of the file to write
  int volume = 0;
};

// Restores the member the source names (the last one, when it occurs more than once) to the
// target; *bytes is the size written.
TapeResult Restore(const RestoreRequest& request, std::int64_t* bytes);

}  // namespace tape
