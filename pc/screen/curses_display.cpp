#include "pc/screen/curses_display.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "pc/text/cp437.h"

namespace pc::linux_host {

namespace {

constexpr int kEscapeDelayMs = 25;  // long enough for a terminal's key sequence, short for Esc
constexpr int kPcColours = 8;
constexpr int kNormalIndex = 0x07;  // light grey on black among the colour combinations
constexpr wchar_t kBlankGlyph = L' ';

// The PC's colour numbers (blue in bit 0, red in bit 2) as curses numbers them (red in bit 0).
constexpr std::array<short, kPcColours> kCursesColourOfPc = {
    COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN, COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The curses number of a PC colour (0-15).
short CursesColour(int pcColour) {
  return static_cast<short>(kCursesColourOfPc[pcColour % kPcColours] + (pcColour >= kPcColours ? kPcColours : 0));
}

bool Usable(const char* capability) {
  const char* value = tigetstr(capability);
  return value != nullptr && value != reinterpret_cast<const char*>(-1) && value[0] != '\0';
}

// True when stdin and stdout are a terminal that ncurses can address by cursor position.
bool TerminalCanShowScreen() {
  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) return false;
  const char* name = std::getenv("TERM");
  if (name == nullptr || name[0] == '\0') return false;
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  const bool addressable = Usable("cup");
  del_curterm(cur_term);
  return addressable;
}

// Sends a terminfo string straight to the terminal, padding and all, outside ncurses' updates.
void SendToTerminal(const char* capability) {
  tputs(capability, 1, [](int character) { return std::putchar(character); });
  std::fflush(stdout);
}

// newterm has queued the sequence that enters the alternate screen. Send it, leave the alternate
// screen again at once, and empty both sequences so that neither a resume nor endwin sends them:
// ncurses keeps the strings in memory it owns and sends what they hold from then on. The first
// Show repaints the whole screen, so what refresh believes it has shown does not matter.
void StayOnNormalScreen() {
  char* enter = tigetstr("smcup");
  char* leave = tigetstr("rmcup");
  refresh();
  if (leave != nullptr && leave != reinterpret_cast<char*>(-1)) {
    SendToTerminal(leave);
    leave[0] = '\0';
  }
  if (enter != nullptr && enter != reinterpret_cast<char*>(-1)) enter[0] = '\0';
  // The normal screen still holds what the shell showed; the door starts on a clear terminal.
  char* clearScreen = tigetstr("clear");
  if (clearScreen != nullptr && clearScreen != reinterpret_cast<char*>(-1)) SendToTerminal(clearScreen);
}

}  // namespace

TerminalColours ColoursFor(int colours, int pairs) {
  TerminalColours result;
  for (const int count : {2 * kPcColours, kPcColours}) {
    if (colours >= count && pairs >= count * kPcColours) {
      result.count = count;
      break;
    }
  }
  result.pairZeroNeeded = result.count != 0 && pairs <= result.count * kPcColours;
  return result;
}

short PairOf(int colour, int background, TerminalColours colours) {
  const int index = background * colours.count + colour;
  if (!colours.pairZeroNeeded) return static_cast<short>(index + 1);
  // Light grey on black and black on black trade places, so that pair 0 is the normal text.
  if (index == kNormalIndex) return 0;
  if (index == 0) return kNormalIndex;
  return static_cast<short>(index);
}

CellLook LookOf(std::uint8_t attribute, TerminalColours colours) {
  const int background = (attribute >> kBackgroundShift) & kColourBits;
  const bool bright = (attribute & kBrightBit) != 0;
  CellLook look;
  look.attributes = (attribute & kBlinkBit) != 0 ? A_BLINK : A_NORMAL;
  look.blank = !bright && (attribute & kColourBits) == background;
  if (colours.count == 0) {
    if (bright) look.attributes |= A_BOLD;
    if (background != 0) look.attributes |= A_REVERSE;
    return look;
  }
  int colour = attribute & kColourBits;
  if (bright && colours.count > kPcColours) {
    colour += kPcColours;
  } else if (bright) {
    look.attributes |= A_BOLD;
  }
  look.pair = PairOf(colour, background, colours);
  return look;
}

std::unique_ptr<CursesDisplay> CursesDisplay::Open() {
  if (!TerminalCanShowScreen()) return nullptr;
  screen* terminal = newterm(nullptr, stdout, stdin);
  if (terminal == nullptr) return nullptr;
  return std::unique_ptr<CursesDisplay>(new CursesDisplay(terminal));
}

CursesDisplay::CursesDisplay(screen* terminal) : terminal_(terminal) {
  StayOnNormalScreen();
  SetUpInput();
  SetUpColours();
}

CursesDisplay::~CursesDisplay() {
  Close();
  delscreen(terminal_);
}

void CursesDisplay::SetUpInput() {
  raw();  // Ctrl-C, Ctrl-S and the rest are keys, as on the PC's keyboard
  noecho();
  nonl();  // Enter stays CR
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(kEscapeDelayMs);
  typeahead(-1);  // a waiting key must not cut a repaint short
}

void CursesDisplay::SetUpColours() {
  if (!has_colors() || start_color() != OK) return;
  colours_ = ColoursFor(COLORS, COLOR_PAIRS);
  // ncurses paints pair 0 in the colours it assumes the terminal starts in: the PC's normal ones.
  if (colours_.pairZeroNeeded) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int background = 0; background < kPcColours; ++background) {
    for (int colour = 0; colour < colours_.count; ++colour) {
      const short pair = PairOf(colour, background, colours_);
      if (pair != 0) init_pair(pair, CursesColour(colour), CursesColour(background));
    }
  }
}

void CursesDisplay::Beep() {
  if (!suspended_ && !closed_) beep();
}

void CursesDisplay::Show(const VideoHardware& video) {
  if (suspended_ || closed_) return;
  NoticeSize();
  if (!repaintAll_ && video.changes == shownChanges_ && !note_.Due()) return;
  if (repaintAll_) clearok(curscr, TRUE);
  PaintCells(video.mode == kMonoTextMode ? video.mono : video.colour);
  note_.Paint();
  PlaceCursor(video);
  refresh();
  shownChanges_ = video.changes;
  repaintAll_ = false;
  lastShown_ = std::chrono::steady_clock::now();
}

void CursesDisplay::ShowAtFrameRate(const VideoHardware& video) {
  constexpr auto kFrame = std::chrono::milliseconds(1000 / 30);
  if (std::chrono::steady_clock::now() - lastShown_ < kFrame) return;
  Show(video);
}

std::uint32_t CursesDisplay::MsUntilPutOffShows(const VideoHardware&) {
  const auto dueAt = note_.DueAt();
  // While the terminal is another program's, nothing is shown until it is back.
  if (suspended_ || closed_ || dueAt == TerminalNote::Clock::time_point::max()) return kNothingPutOff;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(dueAt - std::chrono::steady_clock::now()).count();
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(left, 0, kNothingPutOff - 1));
}

void CursesDisplay::PaintCells(const VideoMemory& cells) {
  const int visibleRows = std::min(kScreenRows, LINES);
  const int visibleColumns = std::min(kScreenColumns, COLS);
  const int coveredRow = note_.CoveredRow();
  for (int row = 0; row < visibleRows; ++row) {
    const bool wholeRow = repaintAll_ || row == coveredRow;
    for (int column = 0; column < visibleColumns; ++column) {
      const int offset = row * kRowBytes + column * 2;
      if (!wholeRow && cells[offset] == shown_[offset] && cells[offset + 1] == shown_[offset + 1]) continue;
      const CellLook look = LookOf(cells[offset + 1], colours_);
      const wchar_t shown = look.blank ? kBlankGlyph : static_cast<wchar_t>(Cp437ToUnicode(cells[offset]));
      const wchar_t glyph[] = {shown, L'\0'};
      cchar_t cell;
      setcchar(&cell, glyph, look.attributes, look.pair, nullptr);
      mvadd_wch(row, column, &cell);  // the terminal's last cell reports an error, but is painted
    }
  }
  shown_ = cells;
}

bool CursesDisplay::ShowsWholeScreen() const { return LINES >= kScreenRows && COLS >= kScreenColumns; }

int CursesDisplay::Lines() const { return LINES; }

int CursesDisplay::Columns() const { return COLS; }

void CursesDisplay::NoticeSize() {
  if (LINES == seenLines_ && COLS == seenColumns_) return;
  seenLines_ = LINES;
  seenColumns_ = COLS;
  if (!sayWhenSmall_ || ShowsWholeScreen()) return;
  note_.Pass("This terminal is " + std::to_string(COLS) + "x" + std::to_string(LINES) + ", the screen " +
             std::to_string(kScreenColumns) + "x" + std::to_string(kScreenRows) +
             ": what does not fit is not shown.");
}

void CursesDisplay::PlaceCursor(const VideoHardware& video) {
  const bool onScreen = video.cursorRow < std::min(kScreenRows, LINES) &&
                        video.cursorColumn < std::min(kScreenColumns, COLS);
  const int visibility = onScreen && (video.cursorShape & kCursorOffBit) == 0 ? 1 : 0;
  if (visibility != cursorVisibility_) {
    curs_set(visibility);
    cursorVisibility_ = visibility;
  }
  if (onScreen) move(video.cursorRow, video.cursorColumn);
}

void CursesDisplay::Suspend() {
  if (suspended_ || closed_) return;
  Show(Video());
  endwin();
  // endwin leaves the cursor on the terminal's last line; the child starts where the PC's is.
  if (Usable("cup")) SendToTerminal(tiparm(tigetstr("cup"), Video().cursorRow, Video().cursorColumn));
  suspended_ = true;
}

void CursesDisplay::Resume() {
  if (!suspended_ || closed_) return;
  suspended_ = false;
  RepaintAll();
  Show(Video());
}

void CursesDisplay::Close(int noteRows) {
  if (closed_) return;
  Resume();
  Show(Video());
  endwin();
  closed_ = true;
  // endwin leaves the cursor on the terminal's last line; the line below the PC's screen is
  // where the next program's output belongs, and notes that would scroll the screen from there go
  // over its last rows instead.
  const bool roomBelow = LINES - kScreenRows > noteRows;
  const int row = roomBelow ? kScreenRows : std::max(0, LINES - 1 - noteRows);
  if ((roomBelow || noteRows > 0) && Usable("cup")) SendToTerminal(tiparm(tigetstr("cup"), row, 0));
}

int CursesDisplay::InputDescriptor() const { return STDIN_FILENO; }

}  // namespace pc::linux_host
