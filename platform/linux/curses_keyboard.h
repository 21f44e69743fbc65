#pragma once
// The sysop's keyboard through ncurses: each key the terminal sends, as the PC's BIOS gives it.
#include <deque>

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

  CursesDisplay& display_;
  std::deque<KeyEvent> keys_;
};

}  // namespace pc::linux_host
