#pragma once
// What dusktrove answers on its command line without starting a night run: --help, --version,
// and an option it does not have; and which of its other commands the command line asks for
// (the night run, --report [--json], --check).
#include <optional>
#include <string>
#include <vector>

namespace dusktrove {

// The text to print for --help or --version (the first argument); nothing when the arguments ask
// for a night run.
std::optional<std::string> InformationAnswer(const std::vector<std::string>& arguments);

// The reason and the usage, for stderr, when an argument is an option dusktrove does not have (a
// word beginning with '-' other than --help and --version); nothing otherwise. Other words are
// passed over.
std::optional<std::string> RefusedOption(const std::vector<std::string>& arguments);

enum class NightCommand { kRun, kReport, kReportJson, kCheck };

// The command the arguments ask for (RefusedOption has let them through).
NightCommand ChosenCommand(const std::vector<std::string>& arguments);

}  // namespace dusktrove
