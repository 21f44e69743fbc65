#pragma once
// The door's upper-casing: a to z become A to Z and nothing else changes.
#include <string_view>

#include "pc/text/short_text.h"

namespace reeltrove {

// A copy of the text with each letter a to z in capitals; every other character (accented
// letters included) as it was.
pc::ShortText UpperCase(std::string_view text);

}  // namespace reeltrove
