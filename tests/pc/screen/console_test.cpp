// The console on the cells: writing, wrap and scroll inside the window, the control characters,
// clearing, and cursor positions outside the window refused.
#include "pc/screen/console.h"

#include <gtest/gtest.h>

#include "machines/sim_machine.h"
#include "pc/screen/video.h"

namespace pc::console {
namespace {

using sim::CellAttr;
using sim::CellChar;
using sim::ScreenText;

// Runs the console's calls on a simulated PC and checks the result both in the screen's cells and
// in the cursor position the console reports. CellChar, CellAttr and ScreenText count from the
// corner of the screen, while GotoXY, WhereX and WhereY count from the corner of the window.
// GoogleTest builds the fixture anew for each test, so window, cursor and colours are set up
// inside each one.
class ConsoleTest : public ::testing::Test {
 protected:
  sim::SimMachine machine;
};

TEST_F(ConsoleTest, WritesInTheCurrentAttributeAndWrapsAtTheWindowEdge) {
  Window(1, 1, 80, 23);
  SetTextAttr(0x1E);
  GotoXY(79, 1);
  Write("ab");
  EXPECT_EQ(CellChar(79, 1), 'a');
  EXPECT_EQ(CellChar(80, 1), 'b');
  EXPECT_EQ(CellAttr(80, 1), 0x1E);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(ConsoleTest, LineFeedAtTheBottomScrollsOnlyTheWindow) {
  Window(1, 1, 80, 23);
  GotoXY(1, 1);
  Write("top");
  GotoXY(1, 23);
  Write("bottom");
  Window(1, 24, 80, 25);
  // No GotoXY comes first: the text lands at the start of row 24 because Window puts the cursor in
  // its new top left corner.
  Write("status");
  Window(1, 1, 80, 23);
  GotoXY(1, 23);
  SetTextAttr(0x20);
  Write("\n");
  EXPECT_TRUE(ScreenText(22).starts_with("bottom"));
  EXPECT_EQ(ScreenText(23), std::string(80, ' '));
  EXPECT_EQ(CellAttr(1, 23), 0x20);
  EXPECT_TRUE(ScreenText(24).starts_with("status"));
  EXPECT_EQ(WhereY(), 23);
}

TEST_F(ConsoleTest, ControlCharacters) {
  Window(1, 1, 80, 23);
  GotoXY(5, 3);
  Write("xy\b");
  EXPECT_EQ(WhereX(), 6);
  EXPECT_EQ(CellChar(6, 3), 'y');  // backspace erases nothing
  Write("\r");
  EXPECT_EQ(WhereX(), 1);
  Write("\b");
  EXPECT_EQ(WhereX(), 1);
  Write("\a\a");
  EXPECT_EQ(machine.display.beeps, 2);
  // Escape starts no sequence here; both bytes are drawn as characters.
  Write("\x1b\x01");
  EXPECT_EQ(CellChar(1, 3), 0x1B);
  EXPECT_EQ(CellChar(2, 3), 0x01);
}

TEST_F(ConsoleTest, PositionsAreRelativeToTheWindowAndRefusedOutsideIt) {
  Window(20, 7, 65, 20);
  GotoXY(2, 3);
  Write("Q");
  EXPECT_EQ(CellChar(21, 9), 'Q');
  // The window is 65 - 20 + 1 = 46 columns by 14 rows, so column 47 is refused and the cursor
  // stays where the Q left it.
  GotoXY(47, 1);
  EXPECT_EQ(WhereX(), 3);
  GotoXY(1, 15);
  EXPECT_EQ(WhereY(), 3);
  GotoXY(0, 1);
  EXPECT_EQ(WhereX(), 3);
}

TEST_F(ConsoleTest, ClearingUsesTheCurrentAttribute) {
  Window(20, 7, 65, 20);
  SetTextAttr(0x1F);
  ClrScr();
  EXPECT_EQ(CellAttr(20, 7), 0x1F);
  EXPECT_EQ(CellAttr(65, 20), 0x1F);
  EXPECT_EQ(CellAttr(19, 7), 7);
  EXPECT_EQ(CellAttr(66, 20), 7);
  Write("abcdef");
  GotoXY(3, 1);
  SetTextAttr(0x40);
  // Window column 3 is screen column 20 + 3 - 1 = 22, so clearing takes the c and leaves the b.
  ClrEol();
  EXPECT_EQ(CellChar(21, 7), 'b');
  EXPECT_EQ(CellChar(22, 7), ' ');
  EXPECT_EQ(CellAttr(65, 7), 0x40);
  EXPECT_EQ(CellAttr(66, 7), 7);
  EXPECT_EQ(WhereX(), 3);
}

TEST_F(ConsoleTest, MonochromeModeWritesTheMonochromeScreen) {
  Video().mode = kMonoTextMode;
  Write("M");
  EXPECT_EQ(VideoSegmentMemory(kMonoSegment)[0], 'M');
  EXPECT_EQ(VideoSegmentMemory(kColourSegment)[0], ' ');
}

}  // namespace
}  // namespace pc::console
