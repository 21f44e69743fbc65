#include "door/io/line_input.h"

#include "door/io/door_input.h"
#include "door/io/door_output.h"

namespace reeltrove {

namespace {

constexpr char kBackspace = 8;
constexpr char kCarriageReturn = 13;

}  // namespace

void DoorReadLine(pc::ShortText& line) {
  pc::ShortText typed;
  for (;;) {
    const char key = static_cast<char>(DoorReadKey());
    if (key == kCarriageReturn) break;
    if (key == kBackspace) {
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
