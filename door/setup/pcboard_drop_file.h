#pragma once
// The PCBoard drop file: the one PCBOARD.SYS record of the call and the caller's record in USERS.
#include "pc/text/short_text.h"

namespace reeltrove {

// Reads PCBOARD.SYS and the caller's USERS record from DropFilePath and copies eight values into
// CallerInfo, or reports the failure and ends the door; nothing changes before both are read.
void ReadPcboard();

// Removes spaces (code 32 only) from the front of the text, then from its end.
void TrimSpaces(pc::ShortText& text);

}  // namespace reeltrove
