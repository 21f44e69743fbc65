#pragma once
// The devices a machine is made of. Each has a Linux implementation and a simulated one for tests,
// beside its shared logic in the folder of its device (pc/serial, pc/screen, ...).
#include <cstdint>

namespace pc {

struct VideoHardware;

// Shows the video cells to the sysop and sounds the bell.
class DisplayDevice {
 public:
  virtual ~DisplayDevice() = default;
  virtual void Beep() = 0;
  // Repaints what changed since the last call.
  virtual void Show(const VideoHardware& video) = 0;
  // Show, for repaints asked for once per write or page of output: a real terminal needs them only
  // at a frame rate and may leave one to a later call. A stand-in that counts repaints takes each.
  virtual void ShowAtFrameRate(const VideoHardware& video) { Show(video); }
  // True when nobody sees the screen (no terminal): what a program reports there before it ends
  // with an error must then also go to stderr.
  virtual bool Headless() const { return false; }
  // How long after a Show the display has something to show that it put off (a passing note to
  // take away, a screen held back until its frame): a rest ends then, so that the next Show shows
  // it. kNothingPutOff when it has nothing.
  static constexpr std::uint32_t kNothingPutOff = UINT32_MAX;
  virtual std::uint32_t MsUntilPutOffShows(const VideoHardware& video) {
    (void)video;
    return kNothingPutOff;
  }
};

// One key as the BIOS gives it: a character, or 0 and a scan code for an extended key.
struct KeyEvent {
  std::uint8_t character = 0;
  std::uint8_t scanCode = 0;
};

class KeyboardDevice {
 public:
  virtual ~KeyboardDevice() = default;
  virtual bool KeyWaiting() = 0;
  // Takes the waiting key; only called after KeyWaiting() said yes.
  virtual KeyEvent TakeKey() = 0;
  // True when no key can ever arrive again (no terminal, or its input closed).
  virtual bool AtEndOfInput() { return false; }
};

struct TimeOfDay {
  std::uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

struct DateOfDay {
  std::uint16_t year = 1980, month = 1, day = 1;
};

class ClockDevice {
 public:
  virtual ~ClockDevice() = default;
  virtual TimeOfDay Now() = 0;
  // Today's date (DOS's GetDate); a clock that keeps none says 1980-01-01, DOS's first day.
  virtual DateOfDay Today() { return DateOfDay{}; }
  // BIOS timer ticks since midnight (about 18.2 a second).
  virtual std::uint32_t TicksSinceMidnight() = 0;
  virtual void Delay(std::uint32_t milliseconds) = 0;
  // Lets the processor rest until a key or a received character may be waiting, or a few
  // milliseconds have passed.
  virtual void Rest() = 0;
  // The same rest for at most longestMs: a wait that knows when it must next look at the clock
  // sleeps until then. A clock that cannot rest longer rests as Rest does.
  virtual void RestUpTo(std::uint32_t longestMs) {
    (void)longestMs;
    Rest();
  }
};

}  // namespace pc
