#pragma once
// A line of words to the person at the terminal, outside the PC's 80 x 25 cells: on the row below
// them when the terminal has one, else for a few seconds over the last row it shows (a terminal
// too small for the screen, a watcher's note at 80 x 25). A standing note only ever takes the row
// below; a passing one goes after a few seconds.
#include <chrono>
#include <string>

namespace pc::linux_host {

class TerminalNote {
 public:
  using Clock = std::chrono::steady_clock;

  // A note for a few seconds from now.
  void Pass(std::string text);
  // The note the row below the screen shows when no passing one does ("" for none).
  void Stand(std::string text);

  // True when the note must be painted or taken away at the next repaint.
  bool Due() const;
  // When a painted note is next due with nothing else happening (a passing note to take away);
  // Clock::time_point::max() when never.
  Clock::time_point DueAt() const;
  // The row of cells the note was painted over at the last repaint (-1 for none): the cells
  // repaint it whole, so that it shows them again when the note has gone.
  int CoveredRow() const { return coveredRow_; }
  // Paints the note into ncurses' screen, after the cells.
  void Paint();

 private:
  std::string passing_;
  Clock::time_point passingUntil_{};
  std::string standing_;
  bool painted_ = false;
  bool shownBelow_ = false;
  int coveredRow_ = -1;
};

}  // namespace pc::linux_host
