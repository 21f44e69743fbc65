#pragma once
// The PC's character set (code page 437) and Unicode: what the sysop's terminal shows for each
// byte of video memory, which byte a character typed on it stands for, and text in UTF-8 for
// whatever reads it so (a log, a caller's UTF-8 terminal).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The Unicode character that shows the glyph of a CP437 code (control codes included).
char32_t Cp437ToUnicode(std::uint8_t code);

// The CP437 code of a typed character: below 0x80 the character itself (control characters stay
// control characters), otherwise the code whose glyph it is; nothing when CP437 has no such glyph.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

// The text with each byte from 0x80 up as the UTF-8 of its CP437 glyph; ASCII as it stands.
std::string Cp437TextToUtf8(std::string_view text);

}  // namespace pc
