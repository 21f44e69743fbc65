/*
 * Asks the caller's name key by key. ReadName adds and echoes only the keys Acceptable passes, so
 * the screen and the name stay in step, and AskCallerName repeats the prompt while the result is
 * empty.
 */
#include "door/setup/caller_name_prompt.h"

#include <string>

#include "door/io/door_input.h"
#include "door/io/door_output.h"
#include "pc/text/ascii.h"

namespace reeltrove {

namespace ascii = pc::ascii;

namespace {

// Backspace alone only moves the cursor, so a space overwrites the character and a second
// backspace returns to its place.
constexpr std::string_view kEraseLastCharacter = "\b \b";
constexpr std::uint8_t kLastPrintable = 0x7E;

// True when the key may be the name's next character.
bool Acceptable(std::uint8_t key, const pc::ShortText& typed) {
  if (key < ascii::kSpace || key > kLastPrintable || typed.size() >= kMostCallerNameLength) return false;
  return key != ascii::kSpace || (!typed.empty() && typed.back() != ' ');
}

// One name as typed, up to Enter.
pc::ShortText ReadName() {
  pc::ShortText typed;
  for (;;) {
    const std::uint8_t key = DoorReadKey();
    if (key == ascii::kCarriageReturn) break;
    if (key == ascii::kBackspace || key == ascii::kDelete) {
      // Erasing here would eat into the prompt.
      if (typed.empty()) continue;
      typed.pop_back();
      DoorWrite(kEraseLastCharacter);
    } else if (Acceptable(key, typed)) {
      typed += static_cast<char>(key);
      DoorWrite(std::string(1, static_cast<char>(key)));
    }
  }
  DoorWriteLn("");
  // Acceptable never lets two spaces follow each other, so removing one is enough.
  if (!typed.empty() && typed.back() == ' ') typed.pop_back();
  return typed;
}

}  // namespace

pc::ShortText AskCallerName(std::int32_t node) {
  DoorWriteLn("ReelTrove, node " + std::to_string(node) + ".");
  pc::ShortText name;
  while (name.empty()) {
    DoorWrite("What is your name? ");
    name = ReadName();
  }
  return name;
}

}  // namespace reeltrove
