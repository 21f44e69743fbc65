#pragma once
// A file TAPE makes (an index beside tape.cfg, a catalogue) replaced whole: written to a temporary
// file of its own beside it and renamed into place, so that runs at the same time never mix their
// contents and a run that fails leaves the file as it was.
#include <cstddef>
#include <functional>
#include <string>

namespace tape {

// Replaces the file with what fill writes to the descriptor it is given; false when fill fails or the file could not be written (it is then unchanged, and errno
// says why).
bool ReplaceWholeFileWith(const std::string& name, const std::function<bool(int fd)>& fill);

// Writes all the bytes to the descriptor; false when they could not be.
bool WriteAllBytes(int fd, const void* bytes, std::size_t size);

}  // namespace tape
