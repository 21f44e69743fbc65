#pragma once
// The screen and keyboard of a program run without a terminal (by a BBS with its output sent to
// a log, say): nobody sees the cells and no key ever comes.
#include "pc/machine/devices.h"

namespace pc::linux_host {

class HeadlessDisplay : public DisplayDevice {
 public:
  void Beep() override {}
  void Show(const VideoHardware&) override {}
  bool Headless() const override { return true; }
};

class HeadlessKeyboard : public KeyboardDevice {
 public:
  bool KeyWaiting() override { return false; }
  KeyEvent TakeKey() override { return KeyEvent{}; }
  bool AtEndOfInput() override { return true; }
};

}  // namespace pc::linux_host
