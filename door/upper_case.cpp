/*
 * Copies the text into a ShortText and capitalises that copy in place.
 */
#include "door/upper_case.h"

namespace reeltrove {

pc::ShortText UpperCase(std::string_view text) {
  pc::ShortText upper = pc::Short(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace reeltrove
