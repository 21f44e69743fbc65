#pragma once
// The PC text console on top of the video cells: a text window, a cursor inside it, the current
// attribute, clearing, clearing to the end of a row and writing characters with BEL, BS, CR, LF,
// wrap and scroll. Positions are 1-based and relative to the window, as the PC's console has them.
#include <cstdint>
#include <string_view>

#include "pc/screen/video.h"

namespace pc::console {

using pc::kNormalAttribute;

// Makes columns x1..x2, rows y1..y2 of the screen the window and puts the cursor at its top left.
// A rectangle that does not fit the screen is ignored.
void Window(int x1, int y1, int x2, int y2);

// Moves the cursor to column x, row y of the window; outside the window it does not move at all.
void GotoXY(int x, int y);
int WhereX();
int WhereY();

std::uint8_t TextAttr();
void SetTextAttr(std::uint8_t attribute);

// The whole window blank in the current attribute, cursor to its top left.
void ClrScr();
// From the cursor to the window's right edge blank in the current attribute; the cursor stays.
void ClrEol();

// Writes one character as the console does (BEL beeps, BS, CR, LF move, others are glyphs).
void PutChar(std::uint8_t character);
// Writes characters PutChar shows as glyphs (none of BEL, BS, CR or LF) as PutChar does, one after
// the other: a run of plain text at the cost of a loop over its cells.
void WriteGlyphs(std::string_view glyphs);
void Write(std::string_view text);

// The window's edges on the screen, 1-based.
struct WindowRect {
  int left = 1, top = 1, right = 80, bottom = 25;
};
WindowRect CurrentWindow();

// Snow checking: waiting for the retrace before touching CGA memory. Only a setting here.
void SetCheckSnow(bool on);
bool CheckSnow();

// Whole screen window, attribute 7, cursor home, snow checking on (a PC's start values).
void Reset();

}  // namespace pc::console
