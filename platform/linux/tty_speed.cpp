/*
 * Sets and reads a tty's speed as a plain number of bits per second through the termios2 ioctls,
 * so a rate needs no B constant of its own. Failure shows in the result: false, or a speed of 0.
 */
#include "platform/linux/tty_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace pc::linux_host {

namespace {

int RetryingIoctl(int fd, unsigned long request, termios2* settings) {
  int result;
  do {
    result = ::ioctl(fd, request, settings);
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace

bool SetTtySpeed(int fd, std::uint32_t bitsPerSecond) {
  termios2 settings{};
  if (RetryingIoctl(fd, TCGETS2, &settings) != 0) return false;
  // Output speed bits sit at CBAUD and input ones IBSHIFT higher; both fields are cleared first,
  // or old bits would mix with BOTHER, which makes the kernel use c_ospeed and c_ispeed.
  settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  settings.c_ospeed = bitsPerSecond;
  settings.c_ispeed = bitsPerSecond;
  return RetryingIoctl(fd, TCSETS2, &settings) == 0;
}

std::uint32_t TtySpeed(int fd) {
  termios2 settings{};
  return RetryingIoctl(fd, TCGETS2, &settings) == 0 ? settings.c_ospeed : 0;
}

}  // namespace pc::linux_host
