/*
 * Splits an extended key into the two reads a DOS program expects, keeping the second half in
 * pendingScanCode between calls.
 */
#include "pc/keyboard/keyboard.h"

#include <optional>

#include "pc/clock/clock.h"
#include "pc/machine/machine.h"

namespace pc {

namespace {
std::optional<std::uint8_t> pendingScanCode;
}

bool KeyPressed() {
  if (pendingScanCode) return true;
  KeyboardDevice* keyboard = TheMachine().keyboard;
  return keyboard != nullptr && keyboard->KeyWaiting();
}

std::uint8_t ReadKey() {
  if (pendingScanCode) {
    const std::uint8_t code = *pendingScanCode;
    pendingScanCode.reset();
    return code;
  }
  while (!KeyPressed()) Idle();
  const KeyEvent key = TheMachine().keyboard->TakeKey();
  // A key {0, 0x48} returns 0 now and 0x48 from the next call, before the device is asked again.
  if (key.character == 0) pendingScanCode = key.scanCode;
  return key.character;
}

bool KeyboardAtEnd() {
  KeyboardDevice* keyboard = TheMachine().keyboard;
  return !pendingScanCode && (keyboard == nullptr || (!keyboard->KeyWaiting() && keyboard->AtEndOfInput()));
}

void ResetKeyboard() { pendingScanCode.reset(); }

}  // namespace pc
