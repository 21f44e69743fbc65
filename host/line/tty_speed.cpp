#include "host/line/tty_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace pc::linux_host {

namespace {

struct StandardSpeed {
  std::uint32_t bitsPerSecond;
  tcflag_t code;
};
constexpr StandardSpeed kStandardSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
};

// The Bxxx code of a standard speed, else BOTHER (the speed given as a number).
tcflag_t SpeedCode(std::uint32_t bitsPerSecond) {
  for (const StandardSpeed& speed : kStandardSpeeds) {
    if (speed.bitsPerSecond == bitsPerSecond) return speed.code;
  }
  return BOTHER;
}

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
  settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  // A standard speed keeps its Bxxx code, so every tool reads it as before; others go as numbers.
  const tcflag_t code = SpeedCode(bitsPerSecond);
  settings.c_cflag |= code | (code << IBSHIFT);
  settings.c_ospeed = bitsPerSecond;
  settings.c_ispeed = bitsPerSecond;
  return RetryingIoctl(fd, TCSETS2, &settings) == 0;
}

std::uint32_t TtySpeed(int fd) {
  termios2 settings{};
  return RetryingIoctl(fd, TCGETS2, &settings) == 0 ? settings.c_ospeed : 0;
}

}  // namespace pc::linux_host
