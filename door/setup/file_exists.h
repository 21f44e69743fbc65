#pragma once
// The drop-file readers' existence test.
#include <string_view>

namespace reeltrove {

// True when the name is not empty and the file opens for both reading and writing; nothing is
// read. A file that exists but will not open that way, or that is marked read-only, counts as
// missing.
bool FileExists(std::string_view name);

}  // namespace reeltrove
