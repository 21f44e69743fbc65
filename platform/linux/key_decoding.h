#pragma once
// What the sysop's terminal sends, as the PC keyboard would have given it: characters in CP437,
// and extended keys (function keys, cursor keys, Alt-letters) as 0 and their scan code.
// ncurses decodes the terminal's sequences with terminfo; these tables take it from there.
#include <optional>

#include "platform/devices.h"

namespace pc::linux_host {

constexpr char32_t kEscapeCharacter = 27;

// The PC key for an ncurses key code (KEY_F(1), KEY_HOME, ...); nothing for keys a PC lacks.
std::optional<KeyEvent> DecodeKeyCode(int keyCode);

// The PC key for a character the terminal sent: CR for Enter, BS for Backspace (DEL), NUL as
// the PC's Ctrl-2, other characters in CP437; nothing when CP437 has no glyph for it.
std::optional<KeyEvent> DecodeCharacter(char32_t character);

// The Alt key for a character that came right after ESC (Alt-D from ESC d); nothing when the
// character has no Alt key, and then the ESC is a key of its own.
std::optional<KeyEvent> DecodeAltCharacter(char32_t character);

}  // namespace pc::linux_host
