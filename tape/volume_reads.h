#pragma once
// Reads of a volume's file that its decompressing streams share: a read that goes on when a signal
// interrupts it, and the check that nothing but zeros follows a gzip member (a tape's padding).
#include <sys/types.h>

#include <cstddef>

namespace tape {

// read(2), again while it is interrupted: the count, 0 at the end, or -1 with errno.
ssize_t ReadSome(int fd, unsigned char* into, std::size_t size);

// True when the bytes left in the buffer and the rest of the file are all zero; the file's rest is
// read into buffer, bufferBytes at a time.
bool OnlyZerosFollow(int fd, const unsigned char* left, std::size_t leftBytes, unsigned char* buffer,
                     std::size_t bufferBytes);

}  // namespace tape
