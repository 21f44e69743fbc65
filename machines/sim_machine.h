#pragma once
// The simulated machine for tests: a virtual clock, a scripted keyboard and a display that counts
// beeps, and the serial hardware with the caller's line on COM1. Constructing one installs it and
// resets the video cells and the console.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine/devices.h"
#include "pc/program/handlers.h"
#include "pc/serial/serial_hardware.h"
#include "pc/process/sim_process.h"
#include "pc/serial/sim_serial_line.h"
#include "pc/screen/video.h"

namespace pc::sim {

// Virtual time in milliseconds since midnight of the first day; delays and rests advance it.
class SimClock : public ClockDevice {
 public:
  TimeOfDay Now() override;
  std::uint32_t TicksSinceMidnight() override;
  void Delay(std::uint32_t milliseconds) override {
    delays.push_back(milliseconds);
    Advance(milliseconds);
    if (afterRest) afterRest();
  }
  void Rest() override {
    Advance(restStepMs);
    if (afterRest) afterRest();
  }
  // Noted, and one idle pass as Rest: tests that count passes see the same passes.
  void RestUpTo(std::uint32_t longestMs) override {
    restLimits.push_back(longestMs);
    Rest();
  }

  void Set(int hour, int minute, int second) { nowMs = (hour * 3600LL + minute * 60LL + second) * 1000; }
  void Advance(std::int64_t milliseconds) { nowMs += milliseconds; }
  std::int64_t NowMs() const { return nowMs; }

  std::int64_t nowMs = 12LL * 3600 * 1000;  // noon
  std::int64_t restStepMs = 100;            // one idle pass of a busy wait
  std::vector<std::uint32_t> delays;        // the pauses asked for, in order
  std::vector<std::uint32_t> restLimits;    // the longest rests asked for (RestUpTo), in order
  std::function<void()> afterRest;          // what else happens while the machine rests
};

// Keys the test types, each available from a virtual time on.
class SimKeyboard : public KeyboardDevice {
 public:
  explicit SimKeyboard(const SimClock& clock) : clock_(clock) {}

  bool KeyWaiting() override;
  KeyEvent TakeKey() override;
  bool AtEndOfInput() override { return endOfInput && keys_.empty(); }

  // Types characters now (or at a virtual time in ms).
  void Type(std::string_view characters);
  void TypeAt(std::int64_t atMs, std::string_view characters);
  // Presses an extended key (scan code) now or at a virtual time.
  void Press(std::uint8_t scanCode);
  void PressAt(std::int64_t atMs, std::uint8_t scanCode);
  bool Empty() const { return keys_.empty(); }

  bool endOfInput = false;

 private:
  struct TimedKey {
    std::int64_t atMs;
    KeyEvent key;
  };
  void Add(std::int64_t atMs, KeyEvent key);

  const SimClock& clock_;
  std::deque<TimedKey> keys_;
};

class SimDisplay : public DisplayDevice {
 public:
  void Beep() override { ++beeps; }
  void Show(const VideoHardware& video) override {
    ++shows;
    shown = video.mode == kMonoTextMode ? video.mono : video.colour;
  }
  int beeps = 0;
  int shows = 0;
  VideoMemory shown{};  // the cells as last shown to the sysop
};

// Records the swaps of the program's handlers with the system's.
class SimHandlers : public HandlerDevice {
 public:
  void SwapVectors() override {
    ++swaps;
    systemInForce = !systemInForce;
  }
  int swaps = 0;
  bool systemInForce = false;
};

class SimMachine {
 public:
  SimMachine();
  ~SimMachine();
  SimMachine(const SimMachine&) = delete;
  SimMachine& operator=(const SimMachine&) = delete;

  SimClock clock;
  SimKeyboard keyboard{clock};
  SimDisplay display;
  SimProcess process;
  SimHandlers handlers;
  SerialHardware serial;
  SimSerialLine com1{serial, 1, clock};  // the caller's line, on COM1
  std::vector<PortWrite> portWrites;     // every port write since the machine started
};

// The characters of a screen row (1-based), as shown on the active screen.
std::string ScreenText(int row);
// The character and attribute of a cell (1-based screen position).
std::uint8_t CellChar(int column, int row);
std::uint8_t CellAttr(int column, int row);

}  // namespace pc::sim
