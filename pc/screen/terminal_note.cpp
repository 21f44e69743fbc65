/*
 * Paints one line of text for the terminal's user beside the PC's cells. Pass and Stand only store
 * a note and clear painted_; Due then reports that a repaint is needed, and Paint, run after the
 * cells, chooses the text and the row.
 */
#include "pc/screen/terminal_note.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <algorithm>

#include "pc/screen/video.h"

namespace pc::linux_host {

namespace {

constexpr auto kPassingTime = std::chrono::seconds(6);

// One row of the terminal, from its first column, in reverse video, the rest of it cleared.
void PaintRow(int row, const std::string& text) {
  const int width = std::min(COLS, kScreenColumns);
  attrset(A_REVERSE);
  mvaddnstr(row, 0, text.c_str(), static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(width))));
  attrset(A_NORMAL);
  clrtoeol();
}

}  // namespace

void TerminalNote::Pass(std::string text) {
  passing_ = std::move(text);
  passingUntil_ = Clock::now() + kPassingTime;
  painted_ = false;
}

void TerminalNote::Stand(std::string text) {
  standing_ = std::move(text);
  painted_ = false;
}

bool TerminalNote::Due() const { return !painted_ || (!passing_.empty() && Clock::now() >= passingUntil_); }

TerminalNote::Clock::time_point TerminalNote::DueAt() const {
  return passing_.empty() ? Clock::time_point::max() : passingUntil_;
}

void TerminalNote::Paint() {
  // An expired note goes first, so the standing one takes the row in this same call.
  if (!passing_.empty() && Clock::now() >= passingUntil_) passing_.clear();
  painted_ = true;
  coveredRow_ = -1;
  if (LINES > kScreenRows) {
    const std::string& text = passing_.empty() ? standing_ : passing_;
    // An empty text is painted once after a note, to clear the row it left.
    if (!text.empty() || shownBelow_) PaintRow(kScreenRows, text);
    shownBelow_ = !text.empty();
  } else if (!passing_.empty() && LINES > 0) {
    PaintRow(LINES - 1, passing_);
    coveredRow_ = LINES - 1;
  }
}

}  // namespace pc::linux_host
