#pragma once
// How a SOURCE names a member of a volume: both are compared as match keys.
#include <string>
#include <string_view>

namespace tape {

// The match key of a DOS path or a member name: \ becomes /, a drive prefix such as C: is
// dropped, leading / and ./ and trailing / are dropped, repeated / count as one, and letters are lower case.
std::string MatchKey(std::string_view name);

// The last component of a member name (after the last /).
std::string_view BaseName(std::string_view memberName);

}  // namespace tape
