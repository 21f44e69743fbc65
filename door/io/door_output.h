#pragma once
// Output mirrored to both sides of the call: the local screen through the ANSI interpreter and,
// on a remote call, the modem. Colour and cursor sequences go out only in graphics mode.
#include <cstdint>
#include <string_view>

#include "pc/text/short_text.h"

namespace reeltrove {

void DoorWrite(std::string_view text);
// The text, then CR LF in light grey on black, then the colour that was current after the text.
void DoorWriteLn(std::string_view text);

void DoorSetColor(int foreground, int background);
int CurrentForeground();
int CurrentBackground();

// Clears the caller's screen and the local text window, then redraws the status rows.
void DoorClearScreen();
// Column x, row y on both sides (graphics mode only).
void DoorGotoXY(int x, int y);

// The ANSI colour sequence for a PC attribute (bits 0-7 used).
pc::ShortText AnsiColorCode(std::uint16_t attribute);

}  // namespace reeltrove
