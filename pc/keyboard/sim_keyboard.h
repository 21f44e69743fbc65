#pragma once
// The simulated keyboard of the tests: keys typed by the test, each available from a virtual time on.
#include <cstdint>
#include <deque>
#include <string_view>

#include "pc/clock/sim_clock.h"
#include "pc/machine/devices.h"

namespace pc::sim {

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

}  // namespace pc::sim
