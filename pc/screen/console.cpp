#include "pc/screen/console.h"

#include <algorithm>
#include <array>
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

// The scrolls of the window not yet made in video memory. A listing scrolls at every line, and
// moving the window's rows each time costs more than writing the line: the rows are moved once for
// all the scrolls since they were last made, when anything but the window's bottom row is touched
// or someone else looks at the memory (see PutOffVideoWork). Until then the rows that came in at
// the bottom are kept here, the newest being the window's bottom row as it now reads.
struct PutOffScroll {
  int scrolls = 0;
  std::array<std::array<std::uint8_t, kRowBytes>, kScreenRows> newRows;  // a ring, by scrolls
};
PutOffScroll putOff;

int WindowHeight() { return state.window.bottom - state.window.top + 1; }

std::uint8_t* MemoryCellAt(int column, int row) {  // 1-based screen position
  return &ActiveScreenAsItStands()[(row - 1) * kRowBytes + (column - 1) * 2];
}

std::array<std::uint8_t, kRowBytes>& NewRow(int scroll) {
  return putOff.newRows[static_cast<std::size_t>((scroll - 1) % WindowHeight())];
}

// Makes the put-off scrolls in video memory: the rows that stay move up once, by as many rows as
// scrolled (at most the window's height), and the rows that came in fill the bottom.
void MakePutOffScrolls() {
  if (putOff.scrolls == 0) return;
  const WindowRect& w = state.window;
  const int moved = std::min(putOff.scrolls, WindowHeight());
  const std::size_t bytes = static_cast<std::size_t>(w.right - w.left + 1) * 2;
  const int staying = WindowHeight() - moved;
  if (staying > 0 && bytes == kRowBytes) {
    // A window as wide as the screen is one stretch of memory: its rows move up in one go.
    std::memmove(MemoryCellAt(w.left, w.top), MemoryCellAt(w.left, w.top + moved), bytes * static_cast<std::size_t>(staying));
  } else {
    for (int row = w.top; row < w.top + staying; ++row) {
      std::memmove(MemoryCellAt(w.left, row), MemoryCellAt(w.left, row + moved), bytes);
    }
  }
  for (int i = 0; i < moved; ++i) {
    const auto& newRow = NewRow(putOff.scrolls - moved + 1 + i);
    std::memcpy(MemoryCellAt(w.left, w.bottom - moved + 1 + i), &newRow[static_cast<std::size_t>(w.left - 1) * 2], bytes);
  }
  putOff.scrolls = 0;
}

// The cells of a row from a column on (1-based screen position): the window's bottom row while
// scrolls are put off is the newest row that came in; any other place first has them made.
std::uint8_t* CellAt(int column, int row) {
  if (putOff.scrolls > 0) {
    const WindowRect& w = state.window;
    if (row == w.bottom && column >= w.left && column <= w.right) {
      return &NewRow(putOff.scrolls)[static_cast<std::size_t>(column - 1) * 2];
    }
    MakePutOffScrolls();
  }
  return MemoryCellAt(column, row);
}

int CursorColumn() { return VideoAsItStands().cursorColumn + 1; }
int CursorRow() { return VideoAsItStands().cursorRow + 1; }

void PlaceCursor(int column, int row) {  // 1-based screen position
  VideoAsItStands().cursorColumn = column - 1;
  VideoAsItStands().cursorRow = row - 1;
  TouchVideo();
}

void BlankCells(int row, int fromColumn, int toColumn) {
  if (fromColumn > toColumn) return;
  std::uint8_t* cell = CellAt(fromColumn, row);  // the cells of a row lie side by side
  // Each cell as one 16-bit store (character, then attribute, as memory holds them): a compiler
  // that builds the pair in a register fills the row with wide stores.
  const std::array<std::uint8_t, 2> blank = {' ', state.attribute};
  std::uint16_t pair = 0;
  std::memcpy(&pair, blank.data(), sizeof pair);
  for (int column = fromColumn; column <= toColumn; ++column, cell += 2) std::memcpy(cell, &pair, sizeof pair);
}

// One more scroll put off: a blank row comes in at the bottom.
void ScrollUp() {
  if (putOff.scrolls == 0) PutOffVideoWork(MakePutOffScrolls);
  ++putOff.scrolls;
  // The ring's place stays while the count stays bounded: a scroll a window's height back is the same row.
  if (putOff.scrolls > 2 * WindowHeight()) putOff.scrolls -= WindowHeight();
  BlankCells(state.window.bottom, state.window.left, state.window.right);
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
  MakePutOffScrolls();  // in the window they were scrolled in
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
  putOff.scrolls = 0;  // every row of the window is blanked: what the scrolls would move is gone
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
  // A row's worth at a time: the cursor is moved in the video state directly and the screen marked
  // changed once; the cells and the cursor end as they would glyph by glyph.
  VideoHardware& video = VideoAsItStands();
  while (!glyphs.empty()) {
    // The cells to the window's right edge; a cursor outside the window writes one, then wraps.
    const int room = std::max(state.window.right - video.cursorColumn, 1);
    const std::size_t count = std::min(glyphs.size(), static_cast<std::size_t>(room));
    std::uint8_t* cell = CellAt(video.cursorColumn + 1, video.cursorRow + 1);
    // Read once: a store to a cell may alias the console's state, which would have it read anew
    // for every cell.
    const std::uint8_t attribute = state.attribute;
    for (std::size_t i = 0; i < count; ++i) {
      cell[2 * i] = static_cast<std::uint8_t>(glyphs[i]);
      cell[2 * i + 1] = attribute;
    }
    glyphs.remove_prefix(count);
    if (count < static_cast<std::size_t>(room)) {
      video.cursorColumn += static_cast<int>(count);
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
  MakePutOffScrolls();
  state = ConsoleState{};
  PlaceCursor(1, 1);
}

}  // namespace pc::console
