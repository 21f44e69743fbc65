// Whole calls on the simulated machine: the exact bytes the caller receives for the opening screen,
// the menu and the farewell, in graphics and plain mode, and the cells of the local screen.
#include <gtest/gtest.h>

#include <string>

#include "door/call_fixture.h"
#include "door/caller_bytes.h"
#include "door/reeltrove.h"
#include "machines/sim_machine.h"

namespace reeltrove::testing {
namespace {

using pc::sim::CellChar;
using pc::sim::ScreenText;

// Colour sequences by PC colour number (on black).


std::string OpeningScreen() {
  // The 2400 is fixed, so this fits only calls set up at that speed. The cursor is placed before
  // each line, and for the first and last ones the colour changes too.
  return "\x1b[5;20H" + kGreen + "   Baud Rate -----> " + Line("2400", kGreen) + "\x1b[6;20H" +
         Line("   Door Name -----> ReelTrove!", kGreen) + "\x1b[7;20H" + Line("   Version -------> 7.0", kGreen) +
         kCyan + "\x1b[8;15H" + Line(" ", kCyan);
}

// The menu after its logo: the blank lines, the option lines with the help box, and the prompt.
std::string MenuOptions() {
  // The box's side in the PC character set. Each option is padded so that the box starts in column
  // 42: 15 characters of margin and key, 12 of "Restore File" and 14 spaces make 41. With 28
  // characters inside, the right side falls in column 71.
  const std::string v = "\xBA";
  return kMagenta + Line(" ", kMagenta) + Line(" ", kMagenta) + Line(" ", kMagenta) +
         kBrown + "           R - " + kMagenta +
         Line("Restore File" + Spaces(14) + "\xC9" + Repeat(28, '\xCD') + "\xBB" + Spaces(3), kMagenta) +
         kBrown + Line(Spaces(41) + v + "          HELP!!            " + v + " ", kBrown) +
         "           F - " + kLightBlue +
         Line("View Tape Volumes" + Spaces(9) + v + "  R - Restore File(s)       " + v + Spaces(3), kLightBlue) +
         Line(Spaces(41) + v + "  V - View Flagged Files    " + v + " ", kLightBlue) +
         kCyan + "           V - " + kBlue + Line("View Flagged files" + Spaces(8) + v + "  F - View Tape files list  " + v + " ", kBlue) +
         kCyan + Line(Spaces(41) + v + Spaces(28) + v + " ", kCyan) +
         "           Q - " + kGreen + Line("Quit Back to the BBS" + Spaces(6) + "\xC8" + Repeat(28, '\xCD') + "\xBD" + " ", kGreen) +
         Line(" ", kGreen) + Line(" ", kGreen) + Line(" ", kGreen) + kRed + "Select ->";
}

std::string Farewell() {
  // The first line ends the row of the menu's prompt and the second is blank. Red is sent again
  // before the text although it is already current.
  return Line(" ", kRed) + Line(" ", kRed) + kRed + Line("Thanx for Using ReelTrove v7.0.. Watch out for more TROVE", kRed);
}

// The bytes of one menu screen, from its colour and clear to the prompt.
std::string MenuScreen(const std::string& bytes, std::size_t from) {
  // The search ends at the first prompt after the clear, and 9 is the length of "Select ->". A
  // screen without its start or its prompt gives an empty string.
  const std::size_t start = bytes.find(kBlue + "\x1b[2J", from);
  const std::size_t end = bytes.find("Select ->", start);
  return start == std::string::npos || end == std::string::npos ? "" : bytes.substr(start, end + 9 - start);
}

TEST_F(CallTest, GraphicsCallSendsOpeningScreenMenuAndFarewell) {
  SetUpCall(true, 2400);
  machine.keyboard.Type("Q");
  ASSERT_EQ(Run(), 0);
  const std::string bytes = CallerBytes();

  ASSERT_TRUE(bytes.starts_with(OpeningScreen()));
  const std::string menu = MenuScreen(bytes, 0);
  ASSERT_FALSE(menu.empty());
  EXPECT_TRUE(menu.ends_with(MenuOptions()));
  // The logo: five lines, each in its own colour.
  std::size_t at = (kBlue + "\x1b[2J").size();
  // Only the colours of the logo are compared, not its text. After each line end the step also
  // skips the colour that Line() restores, so that the position is at the next line's own colour.
  for (const std::string& colour : std::vector<std::string>{kBlue, kGreen, kGrey, kRed, "\x1b[0;1;33;40m"}) {
    EXPECT_EQ(menu.substr(at, colour.size()), colour);
    at = menu.find("\r\n", at) + 2 + colour.size();
  }
  // Taking off the opening and one menu by their lengths leaves exactly the farewell, so nothing
  // else was sent before, between or after them.
  EXPECT_EQ(bytes.substr(OpeningScreen().size() + menu.size()), Farewell() + kGrey);
  EXPECT_EQ(machine.clock.delays, (std::vector<std::uint32_t>{1000}));
}

TEST_F(CallTest, LocalScreenShowsTheHelpBoxAndTheFarewell) {
  SetUpCall(true, 2400);
  machine.keyboard.Type("q");
  ASSERT_EQ(Run(), 0);
  const std::string left = "\xC9\xBA\xBA\xBA\xBA\xBA\xC8";
  const std::string right = "\xBB\xBA\xBA\xBA\xBA\xBA\xBD";
  // The seven rows are 9 to 15. Three blank rows follow, which puts the prompt on row 19 and the
  // farewell on row 21.
  for (int line = 0; line < 7; ++line) {
    // The cast is needed because char may be signed, and 0xC9 would then compare as a negative
    // number.
    EXPECT_EQ(CellChar(42, 9 + line), static_cast<std::uint8_t>(left[line])) << "row " << 9 + line;
    EXPECT_EQ(CellChar(71, 9 + line), static_cast<std::uint8_t>(right[line])) << "row " << 9 + line;
  }
  EXPECT_TRUE(ScreenText(4).find("Ver 7.0      Version 7.0") != std::string::npos);
  EXPECT_TRUE(ScreenText(19).starts_with("Select ->"));
  EXPECT_TRUE(ScreenText(21).starts_with("Thanx for Using ReelTrove v7.0.. Watch out for more TROVE"));
  EXPECT_EQ(pc::sim::CellAttr(1, 21), 4);
  // The two bottom rows, with the status row among them, must be blank once the door has ended.
  EXPECT_EQ(ScreenText(24), Spaces(80));
  EXPECT_EQ(ScreenText(25), Spaces(80));
}

TEST_F(CallTest, PlainModeSendsTextFormFeedAndLineEndsOnly) {
  SetUpCall(false, 2400);
  machine.keyboard.Type("Q");
  ASSERT_EQ(Run(), 0);
  const std::string bytes = CallerBytes();
  EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
  // The same texts as in OpeningScreen(), without positions and colours; the form feed is the
  // menu's clear.
  const std::string opening = "   Baud Rate -----> 2400\r\n   Door Name -----> ReelTrove!\r\n"
                              "   Version -------> 7.0\r\n \r\n\f";
  ASSERT_TRUE(bytes.starts_with(opening));
  EXPECT_TRUE(bytes.ends_with(" \r\n \r\n \r\nSelect -> \r\n \r\nThanx for Using ReelTrove v7.0.. Watch out for more TROVE\r\n"));
}

TEST_F(CallTest, UnknownKeysSayInvalidAndRedrawTheMenu) {
  SetUpCall(true, 2400);
  // Enter is an unknown key here like x and 5, so there are three messages before Q.
  machine.keyboard.Type("x\r5Q");
  ASSERT_EQ(Run(), 0);
  const std::string bytes = CallerBytes();
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    at = bytes.find("Select ->", at);
    ASSERT_NE(at, std::string::npos);
    at += 9;
    // 20 is the length of the message with its spaces, which must follow the prompt directly.
    EXPECT_EQ(bytes.substr(at, kRed.size() + 20), kRed + " Invalid Selection! ");
    // Equal sizes show that the next menu is drawn in full.
    EXPECT_EQ(MenuScreen(bytes, at).size(), MenuScreen(bytes, 0).size());
  }
  // One second for each of the three messages, and the one that a call with Q alone has too.
  EXPECT_EQ(machine.clock.delays, (std::vector<std::uint32_t>{1000, 1000, 1000, 1000}));
}

// A speed of 0 makes the call local, on COM0; the door still runs and ends normally.
TEST_F(CallTest, LocalCallSendsNothingTowardTheModem) {
  SetUpCall(true, 0);
  machine.keyboard.Type("Q");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(CallerBytes(), "");
}

}  // namespace
}  // namespace reeltrove::testing
