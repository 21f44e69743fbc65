#include "platform/linux/system_clock.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace pc::linux_host {

namespace {

// Long enough that an idle program costs next to nothing, short enough that the time checks of
// a busy wait stay on time.
constexpr int kRestMs = 10;
constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL;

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

SystemClock::SystemClock() : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SystemClock::~SystemClock() {
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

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
  if (wakeFd_ >= 0) fds.push_back(pollfd{wakeFd_, POLLIN, 0});
  if (::poll(fds.data(), fds.size(), kRestMs) <= 0) return;
  for (const pollfd& entry : fds) {
    if (entry.fd == wakeFd_ && (entry.revents & POLLIN) != 0) DrainWakeups();
    if (entry.fd != wakeFd_ && (entry.revents & kHangUpEvents) != 0) {
      // Nothing more can come from it, and polling it would end every rest at once.
      watched_.erase(std::remove(watched_.begin(), watched_.end(), entry.fd), watched_.end());
    }
  }
}

void SystemClock::Wake() {
  if (wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  // Should the counter be full, a wake-up is pending already and nothing is lost.
  while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void SystemClock::DrainWakeups() {
  std::uint64_t count = 0;
  while (::read(wakeFd_, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

}  // namespace pc::linux_host
