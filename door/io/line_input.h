#pragma once
// One line typed by the caller (or the sysop), echoed to both sides, with Backspace as the only
// editing key.
#include "pc/text/short_text.h"

namespace reeltrove {

// Reads keys until CR and stores what was typed before it in line (at most 255 characters; more
// are echoed but not kept). Every other key, control characters included, is text, but a key without
// a character from a terminal of today (IsKeyWithoutCharacter), which is left out.
void DoorReadLine(pc::ShortText& line);

}  // namespace reeltrove
