#pragma once
// Output mirrored to both sides of the call: the local screen through the ANSI interpreter and,
// on a remote call, the modem. Colour and cursor sequences go out only in graphics mode.
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/text/short_text.h"

namespace reeltrove {

void DoorWrite(std::string_view text);
// The text, then CR LF in light grey on black, then the colour that was current after the text.
void DoorWriteLn(std::string_view text);

// Lines written as DoorWriteLn writes them, the local screen taking each at once and the caller
// getting theirs gathered a few kilobytes at a time (a listing's lines are short: one string output
// for many of them hands the line one burst, not one a line; the driver still lets the receive
// side in, and so a caller's XOFF, every run of its own).
// What is gathered goes to the caller at Send, which the writer calls before anything else goes to
// the caller and when it is done; a program that ends meanwhile (Halt) drops what is gathered, as
// it drops what the line has not sent yet.
class CallerLines {
 public:
  CallerLines() = default;
  CallerLines(const CallerLines&) = delete;
  CallerLines& operator=(const CallerLines&) = delete;

  void WriteLn(std::string_view text);
  void Send();

 private:
  static constexpr std::size_t kSendAtBytes = 4096;
  std::string waiting_;
};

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
