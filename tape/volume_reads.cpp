/*
 * Retries interrupted reads and walks the rest of a file to see whether it is zero padding,
 * stopping at the first other byte.
 */
#include "tape/volume_reads.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tape {

ssize_t ReadSome(int fd, unsigned char* into, std::size_t size) {
  ssize_t count;
  do {
    count = ::read(fd, into, size);
  } while (count < 0 && errno == EINTR);
  return count;
}

bool OnlyZerosFollow(int fd, const unsigned char* left, std::size_t leftBytes, unsigned char* buffer,
                     std::size_t bufferBytes) {
  for (;;) {
    // An empty range passes, and left may point into buffer, so these bytes are checked before the
    // next read overwrites them.
    if (!std::all_of(left, left + leftBytes, [](unsigned char byte) { return byte == 0; })) return false;
    const ssize_t count = ReadSome(fd, buffer, bufferBytes);
    if (count < 0) return false;
    if (count == 0) return true;
    left = buffer;
    leftBytes = static_cast<std::size_t>(count);
  }
}

}  // namespace tape
