#pragma once
// The DOS read-only attribute of a file, on the host's permission bits.
#include <string_view>

namespace pc::dos {

// True when the name refers to an existing file that carries no write permission for anyone: the
// file the sysop marked read-only. Judged by the bits themselves, so it holds for every user,
// the superuser included (who could open such a file for writing all the same).
bool IsReadOnly(std::string_view dosName);

}  // namespace pc::dos
