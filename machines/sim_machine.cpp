#include "machines/sim_machine.h"

#include <string>

#include "pc/machine/machine.h"
#include "machines/platform_reset.h"
#include "pc/screen/video.h"

namespace pc::sim {

namespace {
constexpr std::int64_t kMsPerDay = 86400LL * 1000;
}

TimeOfDay SimClock::Now() {
  const std::int64_t ms = nowMs % kMsPerDay;
  TimeOfDay time;
  time.hour = static_cast<std::uint16_t>(ms / 3600000);
  time.minute = static_cast<std::uint16_t>(ms / 60000 % 60);
  time.second = static_cast<std::uint16_t>(ms / 1000 % 60);
  time.hundredths = static_cast<std::uint16_t>(ms / 10 % 100);
  return time;
}

std::uint32_t SimClock::TicksSinceMidnight() {
  // The BIOS counts 1573040 ticks a day.
  return static_cast<std::uint32_t>((nowMs % kMsPerDay) * 1573040 / kMsPerDay);
}

bool SimKeyboard::KeyWaiting() { return !keys_.empty() && keys_.front().atMs <= clock_.NowMs(); }

KeyEvent SimKeyboard::TakeKey() {
  const KeyEvent key = keys_.front().key;
  keys_.pop_front();
  return key;
}

void SimKeyboard::Add(std::int64_t atMs, KeyEvent key) { keys_.push_back(TimedKey{atMs, key}); }

void SimKeyboard::Type(std::string_view characters) { TypeAt(clock_.NowMs(), characters); }

void SimKeyboard::TypeAt(std::int64_t atMs, std::string_view characters) {
  for (char c : characters) Add(atMs, KeyEvent{static_cast<std::uint8_t>(c), 0});
}

void SimKeyboard::Press(std::uint8_t scanCode) { PressAt(clock_.NowMs(), scanCode); }

void SimKeyboard::PressAt(std::int64_t atMs, std::uint8_t scanCode) { Add(atMs, KeyEvent{0, scanCode}); }

SimMachine::SimMachine() {
  ResetPlatform();
  serial.RecordWrites(&portWrites);
  clock.afterRest = [this] {
    if (com1.deliverOnRest) com1.DeliverAll();
  };
  Machine machine{&display, &keyboard, &clock, &process};
  machine.handlers = &handlers;
  machine.serial = &serial;
  InstallMachine(machine);
}

SimMachine::~SimMachine() { InstallMachine(Machine{}); }

std::string ScreenText(int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) text += static_cast<char>(CellChar(column, row));
  return text;
}

std::uint8_t CellChar(int column, int row) { return ActiveScreen()[(row - 1) * kRowBytes + (column - 1) * 2]; }

std::uint8_t CellAttr(int column, int row) {
  return ActiveScreen()[(row - 1) * kRowBytes + (column - 1) * 2 + 1];
}

}  // namespace pc::sim
