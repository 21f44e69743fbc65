#pragma once
// The system's text value: at most 255 characters, longer input cut.
#include <cstddef>
#include <string>
#include <string_view>

namespace pc {

using ShortText = std::string;
constexpr std::size_t kShortTextMax = 255;

// A ShortText of the first 255 characters of text.
inline ShortText Short(std::string_view text) {
  return ShortText(text.substr(0, kShortTextMax));
}

}  // namespace pc
