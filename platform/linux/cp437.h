#pragma once
// The PC's character set (code page 437) and Unicode: what the sysop's terminal shows for each
// byte of video memory, and which byte a character typed on it stands for.
#include <cstdint>
#include <optional>

namespace pc::linux_host {

// The Unicode character that shows the glyph of a CP437 code (control codes included).
char32_t Cp437ToUnicode(std::uint8_t code);

// The CP437 code of a typed character: below 0x80 the character itself (control characters stay
// control characters), otherwise the code whose glyph it is; nothing when CP437 has no such glyph.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

}  // namespace pc::linux_host
