#pragma once
// Files and directories tried as a program will use them, without changing what they hold: for the
// set-up checks. Each returns 0 or the DOS error (dos::DescribeError says why).
#include <string_view>

namespace pc::dos {

// The file opens for reading and its first bytes read.
int ProbeReadable(std::string_view dosName);

// A file can be made in the DOS directory (empty for the current one) by this user: one is made
// and deleted at once.
int ProbeWritableDirectory(std::string_view dosDirectory);

// The shared file opens for appending and takes the lock its writers take (nothing is written);
// a missing one can be made in its directory.
int ProbeAppendable(std::string_view dosName);

// True when the DOS name is a directory.
bool IsDirectory(std::string_view dosName);

}  // namespace pc::dos
