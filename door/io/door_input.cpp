#include "door/io/door_input.h"

#include "door/io/door_output.h"
#include "door/io/serial_driver.h"
#include "door/setup/caller_info.h"
#include "door/sysop/sysop_keys.h"
#include "door/sysop/status_line.h"
#include "platform/clock.h"
#include "platform/halt.h"
#include "platform/keyboard.h"
#include "platform/system_log.h"

namespace reeltrove {

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::int32_t kInactivityPeriodSeconds = 60;
constexpr int kInactivityPeriodsAllowed = 3;
constexpr std::uint32_t kExpiryPauseMs = 1000;

[[noreturn]] void Expire(std::string_view message) {
  DoorSetColor(14, 0);
  DoorWriteLn("");
  DoorWriteLn(message);
  pc::Delay(kExpiryPauseMs);
  pc::Halt(0);
}

struct InactivityPeriod {
  std::int32_t start = 0;
  int expired = 0;
};

// One pass of the busy wait: the inactivity limit, then the time allowance.
void WaitPass(InactivityPeriod& period) {
  if (SecondsSince(period.start) > kInactivityPeriodSeconds) {
    DrawStatusLine(false);
    period.start = SecondsNow();
    if (++period.expired >= kInactivityPeriodsAllowed) Expire("Keyboard input time has expired!");
  }
  if (MinutesRemaining() < 1) Expire("Sorry, your time has expired!");
}

bool RemoteCall() { return CallerInfo.BaudRate != 0; }

}  // namespace

std::int32_t SecondsNow() { return pc::SecondsOfDay(pc::GetTime()); }

std::int32_t SecondsSince(std::int32_t start) {
  const std::int32_t now = SecondsNow();
  return now >= start ? now - start : now + kSecondsPerDay - start;
}

std::int16_t MinutesUsed() {
  const std::int32_t start = CallerInfo.StartHour * 3600 + CallerInfo.StartMinute * 60 + CallerInfo.StartSecond;
  return static_cast<std::int16_t>(SecondsSince(start) / 60);
}

std::int16_t MinutesRemaining() { return static_cast<std::int16_t>(CallerInfo.MinutesLeft - MinutesUsed()); }

void CallerHungUp() {
  pc::SystemLog(pc::LogPriority::kNotice, "caller " + CallerInfo.UserName + " hung up");
  pc::Halt(0);
}

std::uint8_t DoorReadKey() {
  for (;;) {
    InactivityPeriod period{SecondsNow(), 0};
    DrawStatusLine(false);
    for (;;) {
      // A caller who hangs up ends the call at once, whether the wait has just begun or not.
      if (RemoteCall() && !CarrierPresent()) CallerHungUp();
      WaitPass(period);
      if (pc::KeyPressed()) break;
      if (RemoteCall() && ComCharReady()) {
        if (pc::KeyPressed()) break;  // a local key that came meanwhile still goes first
        return ComReadChar();
      }
      pc::Idle();
    }
    const std::uint8_t key = LocalReadKey();
    if (key != 0) return key;
  }
}

std::uint8_t LocalReadKey() {
  const std::uint8_t key = pc::ReadKey();
  if (key != 0) return key;
  RunSysopKey(pc::ReadKey());
  return 0;
}

}  // namespace reeltrove
