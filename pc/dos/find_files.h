#pragma once
// DOS's search for files by a name with wildcards (FindFirst and FindNext, as one list): `?` stands
// for any one character, `*` for any run of them (none too), and letter case does not matter.
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {

// True when the name fits the pattern.
bool NameMatches(std::string_view pattern, std::string_view name);

// The names of the regular files in a DOS directory (empty for the current one) that fit the
// pattern, as they lie on the host, sorted; none when the directory cannot be read.
std::vector<std::string> FindFiles(std::string_view dosDirectory, std::string_view pattern);

}  // namespace pc::dos
