#pragma once
// The sysop's terminal as the PC's screen, through ncursesw: the 80 x 25 cells in their CP437
// glyphs, 16 colours and blink, the hardware cursor and the bell. It never switches to the
// terminal's alternate screen, so the last screen stays when the program ends, as a PC's does.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "pc/machine/devices.h"
#include "pc/screen/terminal_note.h"
#include "pc/screen/video.h"

struct screen;

namespace pc::linux_host {

// How many of the PC's colours a terminal shows as colours of its own (0 for none, 8 with the
// bright ones drawn bold, or 16), and whether it has so few colour pairs that pair 0, which
// ncurses does not let a program define, must serve as one of them.
struct TerminalColours {
  int count = 0;
  bool pairZeroNeeded = false;
};

// The colours a terminal with this many colours and colour pairs can give the PC.
TerminalColours ColoursFor(int colours, int pairs);

// How ncurses shows a PC attribute byte: its attributes (blink, bold, reverse), its colour pair,
// and whether the cell shows no glyph, as on the PC when foreground and background are the same.
struct CellLook {
  unsigned attributes = 0;
  short pair = 0;
  bool blank = false;
};
CellLook LookOf(std::uint8_t attribute, TerminalColours colours);

// The colour pair of a foreground (0-15, or 0-7 with bright by bold) on a background (0-7).
// Short of pairs, pair 0 is light grey on black, the PC's normal text.
short PairOf(int colour, int background, TerminalColours colours);

class CursesDisplay : public DisplayDevice {
 public:
  // Takes over the terminal on stdin and stdout; nothing when there is none that ncurses can
  // drive (not a tty, no TERM, or a terminal without cursor addressing).
  static std::unique_ptr<CursesDisplay> Open();
  ~CursesDisplay() override;
  CursesDisplay(const CursesDisplay&) = delete;
  CursesDisplay& operator=(const CursesDisplay&) = delete;

  void Beep() override;
  // Repaints the cells that changed since the last call, then places the cursor.
  void Show(const VideoHardware& video) override;
  // Show, unless the last repaint was less than a frame ago.
  void ShowAtFrameRate(const VideoHardware& video) override;
  // Until a passing note is to be taken away.
  std::uint32_t MsUntilPutOffShows(const VideoHardware& video) override;

  // Paints every cell at the next Show (after the terminal was resized or disturbed).
  void RepaintAll() { repaintAll_ = true; }

  // Gives the terminal back in its normal mode for an interactive child program, and takes it
  // again afterwards, repainting the whole screen.
  void Suspend();
  void Resume();

  // Paints the last screen, puts the terminal back in its normal mode and leaves the cursor where
  // noteRows rows of notes written after it hide nothing and scroll nothing: on the line below the
  // screen when the terminal has room there for them and the cursor, else that many rows above
  // its last line, over the screen's last rows (the status rows, which the door's end blanks).
  // Nothing is painted after it.
  void Close(int noteRows = 0);

  int InputDescriptor() const;

  // A note to the person at the terminal beside the cells: passing (a few seconds) or standing
  // (on the row below the screen, when the terminal has one).
  void PassNote(std::string text) { note_.Pass(std::move(text)); }
  void StandNote(std::string text) { note_.Stand(std::move(text)); }
  // True when the terminal is large enough for all 80 x 25 cells.
  bool ShowsWholeScreen() const;
  // The terminal's size as it is now.
  int Lines() const;
  int Columns() const;
  // Whether a terminal too small for the screen is told so in a passing note (on by default).
  void SayWhenSmall(bool say) { sayWhenSmall_ = say; }

 private:
  // A passing note when the terminal has just become too small for the screen.
  void NoticeSize();
  explicit CursesDisplay(screen* terminal);
  // Keys as the PC gives them: raw, unechoed, decoded by terminfo, read without waiting.
  void SetUpInput();
  // A colour pair for every foreground and background the terminal can show.
  void SetUpColours();
  // Puts the cells that differ from what is shown (all of them after RepaintAll, and the whole
  // row a note covered) into ncurses.
  void PaintCells(const VideoMemory& cells);
  // The terminal's cursor where the PC's is, hidden when its shape says so or it is off screen.
  void PlaceCursor(const VideoHardware& video);

  screen* terminal_;
  TerminalColours colours_;
  VideoMemory shown_{};
  std::uint64_t shownChanges_ = 0;
  std::chrono::steady_clock::time_point lastShown_;
  bool repaintAll_ = true;
  int cursorVisibility_ = -1;  // as last given to curs_set, -1 before the first time
  bool suspended_ = false;
  bool closed_ = false;
  TerminalNote note_;
  bool sayWhenSmall_ = true;
  int seenLines_ = -1;
  int seenColumns_ = -1;
};

}  // namespace pc::linux_host
