#pragma once
// Where a command interpreter finds a program by its name: the directories of PATH in turn.
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The path of the program the name runs (a name with a / in it is taken as it is): the first
// executable regular file of that name in the directories of PATH; nothing when there is none.
std::optional<std::string> FindProgram(std::string_view name);

}  // namespace pc
