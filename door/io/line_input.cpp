#include "door/io/line_input.h"

#include "door/io/door_input.h"
#include "door/io/door_output.h"
#include "pc/text/ascii.h"

namespace reeltrove {

namespace ascii = pc::ascii;

void DoorReadLine(pc::ShortText& line) {
  pc::ShortText typed;
  for (;;) {
    const char key = static_cast<char>(DoorReadKey());
    if (key == ascii::kCarriageReturn) break;
    if (IsKeyWithoutCharacter(static_cast<std::uint8_t>(key))) continue;  // nothing stored, nothing echoed
    if (key == ascii::kBackspace) {
      // Nothing typed, nothing to erase: the echo would move the caller's cursor into the prompt.
      if (typed.empty()) continue;
      typed.pop_back();
    } else if (typed.size() < pc::kShortTextMax) {
      typed += key;
    }
    DoorWrite(std::string_view(&key, 1));
  }
  line = typed;
  DoorWriteLn("");
}

}  // namespace reeltrove
