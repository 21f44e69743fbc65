#include "platform/linux/system_clock.h"

#include <poll.h>
#include <sys/time.h>
#include <time.h>

#include <cerrno>

namespace pc::linux_host {

namespace {

constexpr int kRestMs = 10;

struct LocalNow {
  struct tm fields {};
  long microseconds = 0;
};

LocalNow ReadLocalNow() {
  struct timeval now {};
  ::gettimeofday(&now, nullptr);
  LocalNow local;
  const time_t seconds = now.tv_sec;
  ::localtime_r(&seconds, &local.fields);
  local.microseconds = now.tv_usec;
  return local;
}

}  // namespace

TimeOfDay SystemClock::Now() {
  const LocalNow now = ReadLocalNow();
  TimeOfDay time;
  time.hour = static_cast<std::uint16_t>(now.fields.tm_hour);
  time.minute = static_cast<std::uint16_t>(now.fields.tm_min);
  time.second = static_cast<std::uint16_t>(now.fields.tm_sec);
  time.hundredths = static_cast<std::uint16_t>(now.microseconds / 10000);
  return time;
}

std::uint32_t SystemClock::TicksSinceMidnight() {
  const LocalNow now = ReadLocalNow();
  const long long ms = (now.fields.tm_hour * 3600LL + now.fields.tm_min * 60LL + now.fields.tm_sec) * 1000 +
                       now.microseconds / 1000;
  return static_cast<std::uint32_t>(ms * 1573040 / 86400000);
}

void SystemClock::Delay(std::uint32_t milliseconds) {
  struct timespec request {
    static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L
  };
  while (::nanosleep(&request, &request) != 0 && errno == EINTR) {
  }
}

void SystemClock::Rest() {
  std::vector<pollfd> fds;
  for (int fd : watched_) fds.push_back(pollfd{fd, POLLIN, 0});
  ::poll(fds.data(), fds.size(), kRestMs);
}

}  // namespace pc::linux_host
