#pragma once
// TAPE, the tape utility, as a program: its command line in, its exit code out.
#include <ostream>
#include <string>
#include <vector>

namespace tape {

// Runs TAPE with its arguments (without the program name); messages go to out, except those of
// catalog, whose out is the catalogue.
int TapeMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace tape
