#pragma once
// What the sysop's terminal sends, as the PC keyboard would have given it: characters in CP437,
// and extended keys (function keys, cursor keys, Alt-letters) as 0 and their scan code.
// ncurses decodes the terminal's sequences with terminfo; these tables take it from there, and
// decode the common sequences of keys that terminfo does not know for the terminal in use.
#include <optional>
#include <string_view>
#include <vector>

#include "pc/machine/devices.h"

namespace pc::linux_host {

// The PC key for an ncurses key code (KEY_F(1), KEY_HOME, ...); nothing for keys a PC lacks.
std::optional<KeyEvent> DecodeKeyCode(int keyCode);

// The PC key for a character the terminal sent: CR for Enter, BS for Backspace (DEL), NUL as
// the PC's Ctrl-2, other characters in CP437; nothing when CP437 has no glyph for it.
std::optional<KeyEvent> DecodeCharacter(char32_t character);

// The Alt key for a character that came right after ESC (Alt-D from ESC d); nothing when the
// character has no Alt key, and then the ESC is a key of its own.
std::optional<KeyEvent> DecodeAltCharacter(char32_t character);

// True for the byte after ESC that opens a control sequence: '[' (CSI) or 'O' (SS3).
bool OpensControlSequence(char32_t character);

// How far the bytes that came after ESC ("[1~", "OH") go: on towards a control sequence's final
// byte, to a whole one, or to a byte no control sequence holds (the last one given).
enum class ControlSequence { kUnfinished, kWhole, kBroken };
ControlSequence ClassifyControlSequence(std::u32string_view afterEscape);

// The PC key for a whole control sequence (Home from "[1~" or "OH", F1 from "[11~" or "OP");
// nothing for one the PC has no key for, and then it is dropped.
std::optional<KeyEvent> DecodeControlSequence(std::u32string_view afterEscape);

// ESC and what came after it, when that is no whole control sequence, as the keys typed: the
// Alt key of the first byte (or ESC and the byte), then the rest as characters.
std::vector<KeyEvent> DecodeAsTyped(std::u32string_view afterEscape);

}  // namespace pc::linux_host
