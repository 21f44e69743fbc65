#pragma once
// A file's bytes as they lie, without the text reader's line and Ctrl-Z rules, read as the file
// system holds it (other machines may just have written it): the queue, its work file, the
// outcome file.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// Reads the file from the byte position to its end into bytes. Returns 0 or the DOS error (2 when
// the file does not exist).
int ReadBytesFrom(std::string_view dosName, std::int64_t position, std::string& bytes);

}  // namespace pc
