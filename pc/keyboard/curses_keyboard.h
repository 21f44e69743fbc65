#pragma once
// The sysop's keyboard through ncurses: each key the terminal sends, as the PC's BIOS gives it.
#include "pc/keyboard/key_reader.h"
#include "pc/machine/devices.h"

namespace pc::linux_host {

class CursesDisplay;

// The terminal's reads through ncurses, without waiting or within the escape delay.
class CursesInput : public KeyInput {
 public:
  int ReadNow(unsigned& character) override;
  int ReadSoon(unsigned& character) override;
};

class CursesKeyboard : public KeyboardDevice {
 public:
  explicit CursesKeyboard(CursesDisplay& display);

  bool KeyWaiting() override;
  KeyEvent TakeKey() override;
  // True once the terminal has hung up and every key it sent has been taken.
  bool AtEndOfInput() override;

 private:
  CursesDisplay& display_;
  CursesInput input_;
  KeyReader reader_;
};

}  // namespace pc::linux_host
