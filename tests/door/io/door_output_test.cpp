// Mirrored output: the colour codes, the line end's colour sequences, plain mode and local calls.
#include "door/io/ansi_interpreter.h"
#include "door/io/door_output.h"

#include <gtest/gtest.h>

#include "door/door_fixture.h"
#include "machines/sim_machine.h"
#include "pc/screen/console.h"
#include "support/case_name.h"

namespace reeltrove::testing {
namespace {

namespace console = pc::console;

// Colours are PC numbers from 0 to 15. A background above 7 stands for blink plus the colour 8
// lower, so 12 is sent as 5 (blink) and 41 (red, 4).
struct ColourCase {
  int foreground, background;
  const char* sequence;
};

// A case by its colours: YellowOnBlack.
std::string ColourCaseName(const ::testing::TestParamInfo<ColourCase>& test) {
  // Indexed by PC colour number, so the order matters. The names have no spaces because gtest
  // allows only letters, digits and underscores in a test name.
  const char* const names[] = {"Black",     "Blue",       "Green",     "Cyan",      "Red",       "Magenta",
                               "Brown",     "LightGrey",  "DarkGrey",  "LightBlue", "LightGreen", "LightCyan",
                               "LightRed",  "LightMagenta", "Yellow",  "White"};
  return std::string(names[test.param.foreground]) + "On" + names[test.param.background];
}

class AnsiColorCodeTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(AnsiColorCodeTest, BuildsTheWholeSequence) {
  const ColourCase& c = GetParam();
  EXPECT_EQ(AnsiColorCode(static_cast<std::uint16_t>((c.background << 4) | c.foreground)), c.sequence);
}

// PC and ANSI number the colours differently: blue is 1 here but 34 in a sequence, red is 4 but
// 31. Foregrounds from 8 up add a 1 for bright, so 14 gives 1;33. The leading 0 clears whatever
// was set before.
INSTANTIATE_TEST_SUITE_P(Pairs, AnsiColorCodeTest,
                         ::testing::Values(ColourCase{7, 0, "\x1b[0;37;40m"}, ColourCase{14, 0, "\x1b[0;1;33;40m"},
                                           ColourCase{7, 12, "\x1b[0;5;37;41m"}, ColourCase{15, 1, "\x1b[0;1;37;44m"},
                                           ColourCase{0, 0, "\x1b[0;30;40m"}, ColourCase{1, 0, "\x1b[0;34;40m"},
                                           ColourCase{4, 0, "\x1b[0;31;40m"}, ColourCase{6, 3, "\x1b[0;33;46m"},
                                           ColourCase{13, 5, "\x1b[0;1;35;45m"}, ColourCase{2, 15, "\x1b[0;5;32;47m"}),
                         ColourCaseName);

// Every colour sequence the interpreter is given sets exactly the attribute it was made from.
TEST_F(DoorTest, EveryColourCodeRoundTripsThroughTheInterpreter) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    // Starts from an attribute that differs from the expected one, 0x5D for 7 for example, so a
    // sequence without effect cannot pass.
    console::SetTextAttr(static_cast<std::uint8_t>(attribute ^ 0x5A));
    LocalWrite(AnsiColorCode(static_cast<std::uint16_t>(attribute)));
    ASSERT_EQ(console::TextAttr(), attribute);
  }
}

class RemoteOutputTest : public DoorTest {
 protected:
  RemoteOutputTest() {
    CallerInfo.BaudRate = 2400;
    CallerInfo.ComPort = 1;
    console::Window(1, 1, 80, 23);
  }
};

TEST_F(RemoteOutputTest, LineEndGoesOutInGreyThenRestoresTheColour) {
  DoorSetColor(7, 12);
  // Takes away the bytes DoorSetColor sent, so that the check below sees only those of the line.
  CallerBytes();
  DoorWriteLn("x");
  EXPECT_EQ(CallerBytes(), "x\x1b[0;37;40m\r\n\x1b[0;5;37;41m");
  EXPECT_EQ(console::TextAttr(), 199);
}

TEST_F(RemoteOutputTest, EmptyLineIsOnlyTheLineEndWithItsColours) {
  DoorSetColor(2, 0);
  CallerBytes();
  DoorWriteLn("");
  EXPECT_EQ(CallerBytes(), "\x1b[0;37;40m\r\n\x1b[0;32;40m");
}

TEST_F(RemoteOutputTest, ColourIsSentOnEveryCall) {
  DoorSetColor(3, 0);
  DoorSetColor(3, 0);
  EXPECT_EQ(CallerBytes(), "\x1b[0;36;40m\x1b[0;36;40m");
}

TEST_F(RemoteOutputTest, ColourCarriedInTextBecomesCurrentAndSurvivesTheLineEnd) {
  // The text's own sequence reaches the caller unchanged, while the local interpreter makes it
  // attribute 0x0C (bright 8 + red 4). The line end then restores the colour from that attribute,
  // hence the full 0;1;31;40.
  DoorWriteLn("\x1b[1;31mred");
  EXPECT_EQ(CallerBytes(), "\x1b[1;31mred\x1b[0;37;40m\r\n\x1b[0;1;31;40m");
  EXPECT_EQ(console::TextAttr(), 0x0C);
}

TEST_F(RemoteOutputTest, GotoSendsRowFirstAndMovesTheLocalCursor) {
  DoorGotoXY(20, 5);
  EXPECT_EQ(CallerBytes(), "\x1b[5;20H");
  EXPECT_EQ(console::WhereX(), 20);
  EXPECT_EQ(console::WhereY(), 5);
}

TEST_F(RemoteOutputTest, PlainModeSendsNoSequences) {
  CallerInfo.GraphicsMode = 0;
  console::SetTextAttr(0x1E);
  // Written to the local screen only, so it is not among the caller's bytes; the blank row at the
  // end shows that the clear works locally in plain mode too.
  console::Write("HELLO");
  DoorSetColor(4, 0);
  DoorGotoXY(10, 10);
  DoorWriteLn("abc");
  DoorClearScreen();
  EXPECT_EQ(CallerBytes(), "abc\r\n\f");
  EXPECT_EQ(console::TextAttr(), 0x1E);
  EXPECT_EQ(pc::sim::ScreenText(1), std::string(80, ' '));
  EXPECT_EQ(console::WhereX(), 1);
  EXPECT_EQ(console::WhereY(), 1);
}

TEST_F(DoorTest, LocalCallSendsNothingButColoursTheLocalScreen) {
  DoorSetColor(14, 1);
  DoorWriteLn("local");
  EXPECT_EQ(CallerBytes(), "");
  EXPECT_EQ(console::TextAttr(), 0x1E);
  EXPECT_EQ(CurrentForeground(), 14);
  EXPECT_EQ(CurrentBackground(), 1);
}

// The background is read as the whole upper half of the attribute, blink bit included: 0xC7 gives
// 12, not 4, so the pair can be handed back to DoorSetColor as it is.
TEST_F(DoorTest, BlinkingColourReportsBackgroundAboveSeven) {
  DoorSetColor(7, 12);
  EXPECT_EQ(CurrentForeground(), 7);
  EXPECT_EQ(CurrentBackground(), 12);
}

}  // namespace
}  // namespace reeltrove::testing
