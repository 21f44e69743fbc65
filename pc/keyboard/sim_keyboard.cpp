/*
 * Queues keys with the virtual time they fall due and gives them out in the order added.
 */
#include "pc/keyboard/sim_keyboard.h"

namespace pc::sim {

// Only the front key is looked at: one due at 500 holds back a later-added one due at 100.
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

}  // namespace pc::sim
