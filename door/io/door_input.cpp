#include "door/io/door_input.h"

#include <algorithm>

#include "door/call_time.h"
#include "door/caller_info.h"
#include "door/door_call.h"
#include "door/io/door_output.h"
#include "door/io/serial_driver.h"
#include "door/io/status_line.h"
#include "pc/clock/clock.h"
#include "pc/keyboard/keyboard.h"
#include "pc/log/system_log.h"
#include "pc/program/halt.h"
#include "pc/screen/pc_colour.h"
#include "pc/text/ascii.h"

namespace reeltrove {

namespace colour = pc::colour;

namespace {

constexpr std::int32_t kInactivityPeriodSeconds = 60;
constexpr std::int32_t kSecondsPerMinute = 60;
constexpr int kInactivityPeriodsAllowed = 3;
constexpr std::uint32_t kExpiryPauseMs = 1000;
constexpr std::uint32_t kMsPerHundredth = 10;
constexpr std::uint32_t kMsPerSecond = 1000;

SysopKeyHandler sysopKeys = nullptr;

[[noreturn]] void Expire(std::string_view message) {
  DoorSetColor(colour::kYellow, colour::kBlack);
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

// How long a key wait with nothing to read rests: until the first second at which something it
// looks at may change, the limits being counted in whole seconds. That is the end of the inactivity
// period or the call's next whole minute (when the allowance may run out, and the minutes the
// node's watch tells of change), whichever comes first; a modem's carrier, which shows only when
// the door looks, is looked at every second. A key, a caller's character, a lost carrier on a line
// that tells of it, a watcher, a signal or a screen with something put off ends the rest sooner.
std::uint32_t RestMs(const InactivityPeriod& period) {
  const pc::TimeOfDay now = pc::GetTime();
  const std::uint32_t intoSecondMs = now.hundredths * kMsPerHundredth;
  if (RemoteCall() && !CarrierLossWakes()) return kMsPerSecond - intoSecondMs;
  const std::int32_t seconds = pc::SecondsOfDay(now);
  const std::int32_t toInactivity = kInactivityPeriodSeconds + 1 - SecondsBetween(period.start, seconds);
  const std::int32_t toMinute = kSecondsPerMinute - SecondsBetween(CallStartSeconds(), seconds) % kSecondsPerMinute;
  const std::int32_t wholeSeconds = std::max(1, std::min(toInactivity, toMinute));
  return static_cast<std::uint32_t>(wholeSeconds) * kMsPerSecond - intoSecondMs;
}

bool& keysFromTerminal = TheCall.keysFromTerminal;

}  // namespace

void NoteKeysFromTerminal(bool fromTerminal) { keysFromTerminal = fromTerminal; }

bool IsKeyWithoutCharacter(std::uint8_t key) { return keysFromTerminal && key == pc::ascii::kEscape; }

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
      pc::IdleUpTo(RestMs(period));
    }
    const std::uint8_t key = LocalReadKey();
    if (key != 0) return key;
  }
}

void TendCall() {
  if (RemoteCall() && !CarrierPresent()) CallerHungUp();
  if (MinutesRemaining() < 1) Expire("Sorry, your time has expired!");
  while (pc::KeyPressed()) LocalReadKey();
}

std::uint8_t LocalReadKey() {
  const std::uint8_t key = pc::ReadKey();
  if (key != 0) return key;
  const std::uint8_t scanCode = pc::ReadKey();
  if (sysopKeys != nullptr) sysopKeys(scanCode);
  return 0;
}

void InstallSysopKeys(SysopKeyHandler handler) { sysopKeys = handler; }

}  // namespace reeltrove
