#pragma once
// The sysop's keyboard through ncurses: each key the terminal sends, as the PC's BIOS gives it.
#include <deque>
#include <string_view>

#include "platform/devices.h"

namespace pc::linux_host {

class CursesDisplay;

class CursesKeyboard : public KeyboardDevice {
 public:
  explicit CursesKeyboard(CursesDisplay& display) : display_(display) {}

  bool KeyWaiting() override;
  KeyEvent TakeKey() override;
  // True once the terminal has hung up and every key it sent has been taken.
  bool AtEndOfInput() override;

 private:
  // Moves everything the terminal has sent into the queue of keys.
  void ReadTerminal();
  // Decodes one read; ESC is looked at together with what follows it.
  void Decode(int status, unsigned character);
  void DecodeAfterEscape();
  // Reads the rest of a control sequence that terminfo did not decode, up to its final byte, and
  // takes the PC key it stands for; what the terminal sent stays typed keys when it is none.
  void DecodeControlSequenceFrom(unsigned opener);
  // Queues ESC and the bytes after it as the keys they are when typed.
  void TakeAsTyped(std::u32string_view afterEscape);

  CursesDisplay& display_;
  std::deque<KeyEvent> keys_;
};

}  // namespace pc::linux_host
