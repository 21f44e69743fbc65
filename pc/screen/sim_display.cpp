/*
 * Reads cells back through ActiveScreen, so any work the console put off is done first.
 */
#include "pc/screen/sim_display.h"

namespace pc::sim {

std::string ScreenText(int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) text += static_cast<char>(CellChar(column, row));
  return text;
}

// Column 2 of row 1 is at byte 2.
std::uint8_t CellChar(int column, int row) { return ActiveScreen()[(row - 1) * kRowBytes + (column - 1) * 2]; }

std::uint8_t CellAttr(int column, int row) {
  return ActiveScreen()[(row - 1) * kRowBytes + (column - 1) * 2 + 1];
}

}  // namespace pc::sim
