#pragma once
// The current directory, as DOS gets and changes it. The drive is always C on this machine, so a
// directory is a host path.
#include <string>

namespace pc::dos {

// The current directory as a full path; empty when it no longer exists.
std::string GetCurrentDirectory();

// Makes the path the current directory; returns 0, or the DOS error (3, path not found; 5, access
// denied).
int ChangeDirectory(const std::string& path);

}  // namespace pc::dos
