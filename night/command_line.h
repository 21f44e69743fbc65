#pragma once
// What dusktrove answers on its command line without starting a night run: --help and --version.
#include <optional>
#include <string>
#include <vector>

namespace dusktrove {

// The text to print for --help or --version (the first argument); nothing when the arguments ask
// for a night run.
std::optional<std::string> InformationAnswer(const std::vector<std::string>& arguments);

}  // namespace dusktrove
