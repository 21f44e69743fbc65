#include "pc/clock/system_clock.h"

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

// The longest rest. Input from the terminal or a wake-up ends a rest at once, so this only sets
// how often a busy wait looks at the clock: often enough for limits counted in seconds, seldom
// enough that a door idle at its menu costs well under one percent of a processor.
constexpr int kRestMs = 20;
// A rest asked for longer still ends after this (a wait that asks for more is told the time anew).
constexpr std::uint32_t kLongestRestMs = 60000;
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

SystemClock::SystemClock() : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (wakeFd_ >= 0) polled_.push_back(pollfd{wakeFd_, POLLIN, 0});
}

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

DateOfDay SystemClock::Today() {
  const LocalNow now = ReadLocalNow();
  DateOfDay date;
  date.year = static_cast<std::uint16_t>(now.fields.tm_year + 1900);
  date.month = static_cast<std::uint16_t>(now.fields.tm_mon + 1);
  date.day = static_cast<std::uint16_t>(now.fields.tm_mday);
  return date;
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

void SystemClock::WatchDescriptor(int fd, std::function<void()> onHangUp) {
  polled_.push_back(pollfd{fd, POLLIN, 0});
  if (onHangUp) onHangUp_[fd] = std::move(onHangUp);
}

void SystemClock::Rest() { RestUpTo(kRestMs); }

void SystemClock::RestUpTo(std::uint32_t longestMs) {
  const int timeoutMs = static_cast<int>(std::min<std::uint32_t>(longestMs, kLongestRestMs));
  if (::poll(polled_.data(), polled_.size(), timeoutMs) <= 0) return;
  for (const pollfd& entry : polled_) {
    if (entry.fd == wakeFd_ && (entry.revents & POLLIN) != 0) DrainWakeups();
  }
  // A descriptor that hung up has nothing more to give, and polling it would end every rest at once.
  std::erase_if(polled_, [this](const pollfd& entry) {
    const bool hungUp = entry.fd != wakeFd_ && (entry.revents & kHangUpEvents) != 0;
    if (hungUp) {
      auto found = onHangUp_.find(entry.fd);
      if (found != onHangUp_.end()) {
        found->second();
        onHangUp_.erase(found);
      }
    }
    return hungUp;
  });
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
