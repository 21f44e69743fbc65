// Screen copies: rectangles of video memory into a buffer and back, the monochrome segment, and the
// replay of a whole-screen copy to both sides with its colour sequences.
#include "door/sysop/screen_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "door/door_fixture.h"
#include "door/io/door_output.h"
#include "machines/sim_machine.h"
#include "pc/screen/console.h"
#include "pc/screen/video.h"

namespace reeltrove::testing {
namespace {

namespace console = pc::console;
using pc::sim::ScreenText;

// Every cell different: character and attribute both follow the cell's position.
void FillWithPattern(pc::VideoMemory& memory, std::uint8_t seed) {
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i * 7 + seed);
}

// A screen of printable letters in attribute 7, row r showing the letter 'A' + r - 1.
void FillWithLetters(pc::VideoMemory& memory) {
  for (int row = 1; row <= pc::kScreenRows; ++row) {
    for (int column = 1; column <= pc::kScreenColumns; ++column) {
      const std::size_t at = static_cast<std::size_t>((row - 1) * pc::kRowBytes + (column - 1) * 2);
      memory[at] = static_cast<std::uint8_t>('A' + row - 1);
      memory[at + 1] = 7;
    }
  }
}

class ScreenCopyTest : public DoorTest {
 protected:
  ScreenCopyTest() { console::Window(1, 1, 80, 23); }
};

TEST_F(ScreenCopyTest, WholeScreenComesBackCellForCellStatusRowsIncluded) {
  pc::VideoMemory& screen = pc::Video().colour;
  FillWithPattern(screen, 1);
  const pc::VideoMemory before = screen;
  console::GotoXY(12, 7);
  console::SetTextAttr(0x1E);

  ScreenCopy copy{};
  SaveScreenArea(1, 1, 80, 25, copy);
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), before.begin()));
  FillWithPattern(screen, 99);
  RestoreScreenArea(1, 1, 80, 25, copy);

  EXPECT_EQ(screen, before);
  EXPECT_EQ(console::WhereX(), 12);
  EXPECT_EQ(console::WhereY(), 7);
  EXPECT_EQ(console::TextAttr(), 0x1E);
}

TEST_F(ScreenCopyTest, OneRowOfSeventyNineCellsTakesOneHundredFiftyEightBytes) {
  pc::VideoMemory& screen = pc::Video().colour;
  FillWithPattern(screen, 3);
  std::array<std::uint8_t, 200> line{};
  line.fill(0xEE);

  SaveScreenArea(1, 5, 79, 5, line);

  const std::size_t row5 = 4 * pc::kRowBytes;
  for (std::size_t i = 0; i < 158; ++i) ASSERT_EQ(line[i], screen[row5 + i]) << "byte " << i;
  for (std::size_t i = 158; i < line.size(); ++i) ASSERT_EQ(line[i], 0xEE) << "byte " << i;
}

TEST_F(ScreenCopyTest, RectangleRestoresOnlyItsOwnCells) {
  pc::VideoMemory& screen = pc::Video().colour;
  FillWithPattern(screen, 5);
  const pc::VideoMemory before = screen;
  // Columns 3-5 of rows 2-3: six cells, rows back to back in the buffer.
  const std::array<std::uint8_t, 12> cells = {'a', 1, 'b', 2, 'c', 3, 'd', 4, 'e', 5, 'f', 6};

  RestoreScreenArea(3, 2, 5, 3, cells);

  pc::VideoMemory expected = before;
  std::copy_n(cells.begin(), 6, expected.begin() + pc::kRowBytes + 4);
  std::copy_n(cells.begin() + 6, 6, expected.begin() + 2 * pc::kRowBytes + 4);
  EXPECT_EQ(screen, expected);
}

TEST_F(ScreenCopyTest, MonochromeSegmentIsReadAndWrittenThere) {
  CallerInfo.VideoSegment = kMonoVideoSegment;
  FillWithPattern(pc::Video().mono, 11);
  FillWithPattern(pc::Video().colour, 22);
  const pc::VideoMemory mono = pc::Video().mono;
  const pc::VideoMemory colour = pc::Video().colour;

  ScreenCopy copy{};
  SaveScreenArea(1, 1, 80, 25, copy);
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), mono.begin()));

  FillWithPattern(pc::Video().mono, 33);
  RestoreScreenArea(1, 1, 80, 25, copy);
  EXPECT_EQ(pc::Video().mono, mono);
  EXPECT_EQ(pc::Video().colour, colour);
}

TEST_F(ScreenCopyTest, CopiesAreTheSameWithSnowCheckingOn) {
  console::SetCheckSnow(true);
  FillWithPattern(pc::Video().colour, 9);
  const pc::VideoMemory before = pc::Video().colour;
  ScreenCopy copy{};
  SaveScreenArea(1, 1, 80, 25, copy);
  FillWithPattern(pc::Video().colour, 10);
  RestoreScreenArea(1, 1, 80, 25, copy);
  EXPECT_EQ(pc::Video().colour, before);
}

class ReplayTest : public ScreenCopyTest {
 protected:
  ReplayTest() {
    CallerInfo.BaudRate = 2400;
    CallerInfo.ComPort = 1;
    FillWithLetters(saved);
  }

  // The replay as the door's callers run it: both screens cleared first.
  std::string Replay() {
    DoorClearScreen();
    CallerBytes();
    ScreenCopy copy{};
    std::copy(saved.begin(), saved.end(), copy.begin());
    ReplaySavedScreen(copy);
    return CallerBytes();
  }

  // The characters of rows 1-23 as the replay sends them (row 23 without its last two cells).
  static std::string ReplayedCharacters() {
    std::string text;
    for (int row = 1; row <= 22; ++row) text += std::string(80, static_cast<char>('A' + row - 1));
    return text + std::string(78, 'W');
  }

  pc::VideoMemory saved{};
};

TEST_F(ReplayTest, UniformScreenGoesOutWithExactlyOneColourSequence) {
  EXPECT_EQ(Replay(), "\x1b[0;37;40m" + ReplayedCharacters());
  for (int row = 1; row <= 22; ++row) ASSERT_EQ(ScreenText(row), std::string(80, static_cast<char>('A' + row - 1)));
  EXPECT_EQ(ScreenText(23), std::string(78, 'W') + "  ");
  EXPECT_EQ(console::WhereX(), 79);
  EXPECT_EQ(console::WhereY(), 23);
}

TEST_F(ReplayTest, ColourSequenceOnlyWhereTheAttributeChanges) {
  // Row 1 starts with two cells of attribute 0, which go out in the current colour, then one
  // yellow cell; the rest of the screen is back in attribute 7.
  saved[1] = 0;
  saved[3] = 0;
  saved[5] = 0x0E;
  const std::string bytes = Replay();
  const std::string rest = ReplayedCharacters().substr(3);
  EXPECT_EQ(bytes, "AA\x1b[0;1;33;40mA\x1b[0;37;40m" + rest);
  EXPECT_EQ(pc::sim::CellAttr(3, 1), 0x0E);
  EXPECT_EQ(pc::sim::CellAttr(4, 1), 7);
}

TEST_F(ReplayTest, PlainModeSendsTheCharactersOnly) {
  CallerInfo.GraphicsMode = 0;
  saved[5] = 0x0E;
  EXPECT_EQ(Replay(), ReplayedCharacters());
  EXPECT_EQ(console::WhereX(), 79);
  EXPECT_EQ(console::WhereY(), 23);
}

}  // namespace
}  // namespace reeltrove::testing
