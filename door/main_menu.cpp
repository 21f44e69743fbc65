/*
 * Draws the door's opening screen and its menu, and turns the caller's keys into actions. RunDoor
 * sets the title, shows the opening screen, has TellOutcomes report on earlier requests and then
 * loops: ShowMenu redraws the whole screen and returns one key, and the switch acts on it. The
 * loop has no exit of its own; Q leaves through Farewell, which halts the program. Text is sent in
 * the order it stands on the screen, each colour holding until the next one is set.
 */
#include "door/main_menu.h"

#include <string>

#include "door/caller_info.h"
#include "door/catalogue.h"
#include "door/io/door_input.h"
#include "door/io/door_output.h"
#include "door/outcome_notice.h"
#include "pc/clock/clock.h"
#include "pc/program/halt.h"
#include "pc/screen/pc_colour.h"

namespace reeltrove {

namespace colour = pc::colour;

namespace {

// Time to read a message before it goes: the next menu clears the screen after a wrong key, and
// the program ends after the farewell.
constexpr std::uint32_t kMessagePauseMs = 1000;

// CP437 box drawing.
constexpr char kVertical = '\xBA';
constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBD';  // single vertical, double horizontal: the box has always had it
constexpr char kHorizontal = '\xCD';

// The count must not be negative: the cast would make it a huge size and the string could not be
// built.
std::string Spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }
// 28 columns is the inside width of the box. BoxLine neither pads nor cuts, so each text given to
// it must be 28 characters long or the right edge goes ragged.
std::string BoxRule() { return std::string(28, kHorizontal); }
std::string BoxLine(const std::string& inside) { return std::string(1, kVertical) + inside + kVertical; }

// "ReelTrove" in large letters of single and double lines.
struct LogoLine {
  int foreground;
  const char* text;
};
// ShowMenu sets the colour once per entry, so a line has one colour throughout. A hex escape
// swallows every hex digit after it: text starting with 0-9 or A-F right after one needs a new
// literal.
constexpr LogoLine kLogo[] = {
    {colour::kBlue, "         \xD5\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB8"},
    {colour::kGreen, "            \xD5\xCD\xB8 \xD5\xCD\xCD \xD5\xCD\xCD \xB8   \xCD\xD1\xCD \xD5\xCD\xB8 \xD5\xCD\xB8 \xB8 \xD5 \xD5\xCD\xCD"},
    {colour::kLightGrey, "            \xC6\xD1\xD9 \xC6\xCD  \xC6\xCD  \xB3    \xB3  \xC6\xD1\xD9 \xB3 \xB3 \xB3 \xB3 \xC6\xCD "},
    {colour::kRed, "            \xB3\xC0\xC4 \xD4\xCD\xCD \xD4\xCD\xCD \xD4\xCD\xCD  \xB3  \xB3\xC0\xC4 \xD4\xCD\xBE \xC0\xC4\xD9 \xD4\xCD\xCD"
                   "     Ver 7.0      Version 7.0"},
    {colour::kYellow, "            \xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
                      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4"},
};

// Needs CallerInfo.BaudRate filled by the start-up. Nothing here waits for a key: the screen
// stands until the outcome notice or the first menu clears it.
void ShowOpeningScreen() {
  DoorGotoXY(20, 5);
  DoorSetColor(colour::kGreen, colour::kBlack);
  DoorWrite("   Baud Rate -----> ");
  DoorWriteLn(std::to_string(CallerInfo.BaudRate));
  DoorGotoXY(20, 6);
  DoorWriteLn("   Door Name -----> ReelTrove!");
  DoorGotoXY(20, 7);
  DoorWriteLn("   Version -------> 7.0");
  DoorSetColor(colour::kCyan, colour::kBlack);
  DoorGotoXY(15, 8);
  DoorWriteLn(" ");
}

// Options and help box share their rows, so both are written in one pass. The box starts after 41
// columns in each row: 11 of indent, 4 for the key and 26 for the label with its padding, as in
// "Restore File" (12 + 14). A changed label needs its padding changed too.
void ShowOptionLines() {
  const std::string indent = Spaces(11);
  const std::string blankLeft = Spaces(41);
  DoorSetColor(colour::kBrown, colour::kBlack);
  DoorWrite(indent + "R - ");
  DoorSetColor(colour::kMagenta, colour::kBlack);
  DoorWriteLn("Restore File" + Spaces(14) + kTopLeft + BoxRule() + kTopRight + Spaces(3));
  DoorSetColor(colour::kBrown, colour::kBlack);
  DoorWriteLn(blankLeft + BoxLine("          HELP!!            ") + " ");
  DoorWrite(indent + "F - ");
  DoorSetColor(colour::kLightBlue, colour::kBlack);
  DoorWriteLn("View Tape Volumes" + Spaces(9) + BoxLine("  R - Restore File(s)       ") + Spaces(3));
  DoorWriteLn(blankLeft + BoxLine("  V - View Flagged Files    ") + " ");
  DoorSetColor(colour::kCyan, colour::kBlack);
  DoorWrite(indent + "V - ");
  DoorSetColor(colour::kBlue, colour::kBlack);
  DoorWriteLn("View Flagged files" + Spaces(8) + BoxLine("  F - View Tape files list  ") + " ");
  DoorSetColor(colour::kCyan, colour::kBlack);
  DoorWriteLn(blankLeft + BoxLine(Spaces(28)) + " ");
  DoorWrite(indent + "Q - ");
  DoorSetColor(colour::kGreen, colour::kBlack);
  DoorWriteLn("Quit Back to the BBS" + Spaces(6) + kBottomLeft + BoxRule() + kBottomRight + " ");
}

// Draws the menu screen and returns the key the caller chose.
std::uint8_t ShowMenu() {
  DoorSetColor(colour::kBlue, colour::kBlack);
  DoorClearScreen();
  for (const LogoLine& line : kLogo) {
    DoorSetColor(line.foreground, colour::kBlack);
    DoorWriteLn(line.text);
  }
  DoorSetColor(colour::kMagenta, colour::kBlack);
  for (int i = 0; i < 3; ++i) DoorWriteLn(" ");
  ShowOptionLines();
  for (int i = 0; i < 3; ++i) DoorWriteLn(" ");
  DoorSetColor(colour::kRed, colour::kBlack);
  DoorWrite("Select ->");
  // The key goes back as it came, upper or lower case, so RunDoor lists both letters.
  return DoorReadKey();
}

[[noreturn]] void Farewell() {
  DoorWriteLn(" ");
  DoorWriteLn(" ");
  DoorSetColor(colour::kRed, colour::kBlack);
  DoorWriteLn("Thanx for Using ReelTrove v7.0.. Watch out for more TROVE");
  pc::Delay(kMessagePauseMs);
  pc::Halt(0);
}

}  // namespace

void RunDoor() {
  CallerInfo.DoorTitle = "ReelTrove v7.0";
  ShowOpeningScreen();
  // Outside the loop, so that the outcomes are told once a call and not at each return to the
  // menu.
  TellOutcomes();
  for (;;) {
    switch (ShowMenu()) {
      case 'Q':
      // No break is needed, as Farewell never returns.
      case 'q': Farewell();
      case 'R':
      case 'r': RestoreFile(); break;
      case 'V':
      case 'v': ViewFlaggedFiles(); break;
      case 'F':
      case 'f': ViewTapeVolumes(); break;
      default:
        DoorSetColor(colour::kRed, colour::kBlack);
        DoorWrite(" Invalid Selection! ");
        pc::Delay(kMessagePauseMs);
        break;
    }
  }
}

}  // namespace reeltrove
