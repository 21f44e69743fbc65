#include "pc/screen/console.h"

#include <cstring>

#include "pc/machine/machine.h"
#include "pc/screen/video.h"
#include "pc/text/ascii.h"

namespace pc::console {

namespace {


struct ConsoleState {
  WindowRect window;
  std::uint8_t attribute = kNormalAttribute;
  bool checkSnow = true;
};
ConsoleState state;

std::uint8_t* CellAt(int column, int row) {  // 1-based screen position
  return &ActiveScreen()[(row - 1) * kRowBytes + (column - 1) * 2];
}

int CursorColumn() { return Video().cursorColumn + 1; }
int CursorRow() { return Video().cursorRow + 1; }

void PlaceCursor(int column, int row) {  // 1-based screen position
  Video().cursorColumn = column - 1;
  Video().cursorRow = row - 1;
  TouchVideo();
}

void BlankCells(int row, int fromColumn, int toColumn) {
  if (fromColumn > toColumn) return;
  std::uint8_t* cell = CellAt(fromColumn, row);  // the cells of a row lie side by side
  for (int column = fromColumn; column <= toColumn; ++column, cell += 2) {
    cell[0] = ' ';
    cell[1] = state.attribute;
  }
}

void ScrollUp() {
  const WindowRect& w = state.window;
  const std::size_t bytes = static_cast<std::size_t>(w.right - w.left + 1) * 2;
  if (bytes == kRowBytes) {
    // A window as wide as the screen is one stretch of memory: its rows move up in one go.
    std::memmove(CellAt(w.left, w.top), CellAt(w.left, w.top + 1), bytes * static_cast<std::size_t>(w.bottom - w.top));
  } else {
    for (int row = w.top; row < w.bottom; ++row) {
      std::memmove(CellAt(w.left, row), CellAt(w.left, row + 1), bytes);
    }
  }
  BlankCells(w.bottom, w.left, w.right);
}

void LineFeed() {
  if (CursorRow() < state.window.bottom) {
    PlaceCursor(CursorColumn(), CursorRow() + 1);
  } else {
    ScrollUp();
    TouchVideo();
  }
}

}  // namespace

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  state.window = WindowRect{x1, y1, x2, y2};
  PlaceCursor(x1, y1);
}

void GotoXY(int x, int y) {
  const WindowRect& w = state.window;
  const int column = w.left + x - 1;
  const int row = w.top + y - 1;
  if (x < 1 || y < 1 || column > w.right || row > w.bottom) return;
  PlaceCursor(column, row);
}

int WhereX() { return CursorColumn() - state.window.left + 1; }
int WhereY() { return CursorRow() - state.window.top + 1; }

std::uint8_t TextAttr() { return state.attribute; }
void SetTextAttr(std::uint8_t attribute) { state.attribute = attribute; }

void ClrScr() {
  for (int row = state.window.top; row <= state.window.bottom; ++row) {
    BlankCells(row, state.window.left, state.window.right);
  }
  PlaceCursor(state.window.left, state.window.top);
}

void ClrEol() {
  BlankCells(CursorRow(), CursorColumn(), state.window.right);
  TouchVideo();
}

void PutChar(std::uint8_t character) {
  switch (character) {
    case ascii::kBell:
      if (TheMachine().display != nullptr) TheMachine().display->Beep();
      return;
    case ascii::kBackspace:
      if (CursorColumn() > state.window.left) PlaceCursor(CursorColumn() - 1, CursorRow());
      return;
    case ascii::kCarriageReturn:
      PlaceCursor(state.window.left, CursorRow());
      return;
    case ascii::kLineFeed:
      LineFeed();
      return;
    default:
      break;
  }
  const char glyph = static_cast<char>(character);
  WriteGlyphs(std::string_view(&glyph, 1));
}

void WriteGlyphs(std::string_view glyphs) {
  // The cursor is moved in the video state directly and the screen marked changed once: the cells
  // and the cursor end as they would glyph by glyph.
  VideoHardware& video = Video();
  std::uint8_t* const screen = ActiveScreen().data();
  for (const char glyph : glyphs) {
    std::uint8_t* cell = screen + video.cursorRow * kRowBytes + video.cursorColumn * 2;
    cell[0] = static_cast<std::uint8_t>(glyph);
    cell[1] = state.attribute;
    if (video.cursorColumn + 1 < state.window.right) {
      ++video.cursorColumn;
    } else {
      video.cursorColumn = state.window.left - 1;
      LineFeed();
    }
  }
  TouchVideo();
}

void Write(std::string_view text) {
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
}

WindowRect CurrentWindow() { return state.window; }

void SetCheckSnow(bool on) { state.checkSnow = on; }
bool CheckSnow() { return state.checkSnow; }

void Reset() {
  state = ConsoleState{};
  PlaceCursor(1, 1);
}

}  // namespace pc::console
