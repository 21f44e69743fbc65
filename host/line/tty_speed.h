#pragma once
// A tty's speed in plain bits per second, standard or not (termios2 with BOTHER). Kept apart
// because the kernel's termios2 header cannot meet the C library's <termios.h> in one file.
#include <cstdint>

namespace pc::linux_host {

// Sets the input and output speed; false when the tty refuses.
bool SetTtySpeed(int fd, std::uint32_t bitsPerSecond);
// The output speed, or 0 when it cannot be read.
std::uint32_t TtySpeed(int fd);

}  // namespace pc::linux_host
