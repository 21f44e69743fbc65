#pragma once
// The PC keyboard as a program sees it: a key-waiting test and a read that yields 0 and then the
// scan code for an extended key.
#include <cstdint>

#include "pc/keyboard/scan_codes.h"

namespace pc {

// True when a key (or the scan code half of an extended key) is waiting.
bool KeyPressed();
// Waits for a key and returns its character; an extended key returns 0, then its scan code.
std::uint8_t ReadKey();
// True when no key can ever arrive again.
bool KeyboardAtEnd();
// Forgets a pending scan code.
void ResetKeyboard();

}  // namespace pc
