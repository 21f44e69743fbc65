#pragma once
// A file of TAPE's own (an index beside tape.cfg) replaced whole: written to a temporary file of
// its own and renamed into place, so that runs at the same time never mix their contents.
#include <string>

namespace tape {

// Replaces the file with the bytes; false when it could not be written (it is then unchanged).
bool ReplaceWholeFile(const std::string& name, const std::string& bytes);

}  // namespace tape
