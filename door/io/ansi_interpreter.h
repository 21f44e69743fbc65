#pragma once
// The local ANSI interpreter: renders what the door sends to the caller on the local console.
// Its state is the escape sequence received so far, which lives between writes.
#include <cstdint>
#include <string_view>

#include "pc/text/short_text.h"

namespace reeltrove {

// Interprets each character of the text in turn.
void LocalWrite(std::string_view text);

// Takes the leading decimal digits of text as a 16-bit number (wrapping) and returns the rest.
pc::ShortText TakeNumber(const pc::ShortText& text, std::uint16_t& number);

// The escape sequence pending (for tests and the screen copies).
const pc::ShortText& AnsiPendingText();

}  // namespace reeltrove
