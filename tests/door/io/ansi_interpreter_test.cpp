// The local ANSI interpreter: each sequence's effect on the cursor, the attribute and the cells,
// including sequences split across writes.
#include "door/io/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_fixture.h"
#include "machines/sim_machine.h"
#include "pc/screen/console.h"
#include "support/case_name.h"

namespace reeltrove::testing {
namespace {

namespace console = pc::console;
using pc::sim::ScreenText;

const std::string ESC = "\x1b";

// Column x and row y, both counted from 1. The window starts at the screen's top left corner, so a
// cursor row is also the screen row that checkedRow names.
struct Cursor {
  int x = 1, y = 1;
};

// Fields a case leaves out keep the defaults below: ZeroMResets starts at 0x1E and gives no
// endAttr, so it expects 7, light grey on black. Designated initializers must follow the order of
// declaration, so moving a field here means moving it in the table too.
struct AnsiCase {
  const char* name;
  std::vector<std::string> writes;  // each handed to LocalWrite in turn
  Cursor start;
  // A PC text attribute: foreground in bits 0 to 3, background in bits 4 to 6, blink in bit 7.
  // 0x1E is yellow (14) on blue (1).
  std::uint8_t startAttr = 7;
  Cursor end;
  std::uint8_t endAttr = 7;
  int checkedRow = 0;        // screen row whose text is checked (0: none)
  // Only as many columns as this text has are compared, so its trailing spaces count: "HELLO   "
  // in KClearsToEndOfRow requires the W and O of WORLD to be gone.
  std::string rowText = {};  // the start of that row
};

// The writes of a case as one write per byte, as a caller's line may deliver them.
std::vector<std::string> ByteByByte(const std::vector<std::string>& writes) {
  std::vector<std::string> bytes;
  for (const std::string& text : writes) {
    // Built from a count and a character, so a NUL byte stays a write of length one: "A\0B"
    // becomes three writes.
    for (const char c : text) bytes.emplace_back(1, c);
  }
  return bytes;
}

// The parameter comes through WithParamInterface because DoorTest is already a gtest fixture, and
// TestWithParam would bring in ::testing::Test a second time. Both tests below expect the same
// outcome of a case however its bytes are split, so the interpreter has to keep an unfinished
// sequence from one LocalWrite to the next.
class AnsiInterpreterTest : public DoorTest, public ::testing::WithParamInterface<AnsiCase> {
 protected:
  void SetUp() override {
    // The refusal cases depend on this size: row 24 and column 81 are the first positions outside
    // it.
    console::Window(1, 1, 80, 23);
    console::SetTextAttr(7);
  }

  // Hands the writes to the interpreter from the case's start and checks where it ends.
  void Check(const AnsiCase& c, const std::vector<std::string>& writes) {
    console::GotoXY(c.start.x, c.start.y);
    console::SetTextAttr(c.startAttr);
    // All writes go in before the first check, so only the final state counts. MovesByCount goes
    // from (10,10) up to row 8, down to row 11, right to column 14 and back to column 12, ending
    // at (12,11).
    for (const std::string& text : writes) LocalWrite(text);
    EXPECT_EQ(console::WhereX(), c.end.x);
    EXPECT_EQ(console::WhereY(), c.end.y);
    EXPECT_EQ(console::TextAttr(), c.endAttr);
    if (c.checkedRow != 0) {
      EXPECT_EQ(ScreenText(c.checkedRow).substr(0, c.rowText.size()), c.rowText);
    }
  }
};

TEST_P(AnsiInterpreterTest, Renders) { Check(GetParam(), GetParam().writes); }

TEST_P(AnsiInterpreterTest, RendersTheSameOneByteAtATime) { Check(GetParam(), ByteByByte(GetParam().writes)); }

const std::string kBlank80(80, ' ');

// Some expected values are worked out. BlinkBrightRedOnBlue is 128 for blink + 16 for blue + 8 for
// bright + 4 for red = 156. ForegroundKeepsBackground changes only the three colour bits, so 0x1F
// becomes 0x1B, still bright and still on blue. CursorRowWrapsAtEightBits takes 259 as 259 - 256 =
// 3 and moves from row 5 to row 2. Where a sequence is dropped, the bytes after the offending one
// are shown as text: LeadingSemicolonDropsSequence prints "5H" and the cursor goes from column 1
// to column 3.
INSTANTIATE_TEST_SUITE_P(
    Sequences, AnsiInterpreterTest,
    ::testing::Values(
        AnsiCase{.name = "EmptyMChangesNothing", .writes = {ESC + "[m"},
                 .start = {5, 5}, .startAttr = 0x1E, .end = {5, 5}, .endAttr = 0x1E,
                 .checkedRow = 5, .rowText = "    " + std::string(8, ' ')},
        AnsiCase{.name = "ZeroMResets", .writes = {ESC + "[0m"}, .start = {1, 1}, .startAttr = 0x1E, .end = {1, 1}},
        AnsiCase{.name = "BrightThenEmptyResets", .writes = {ESC + "[1;m"}, .start = {1, 1}, .end = {1, 1}},
        AnsiCase{.name = "BlinkBrightRedOnBlue", .writes = {ESC + "[0;5;1;31;44m"},
                 .start = {1, 1}, .end = {1, 1}, .endAttr = 156},
        AnsiCase{.name = "ForegroundKeepsBackground", .writes = {ESC + "[36m"},
                 .start = {1, 1}, .startAttr = 0x1F, .end = {1, 1}, .endAttr = 0x1B},
        AnsiCase{.name = "UnknownParameterIgnored", .writes = {ESC + "[7;22m"},
                 .start = {1, 1}, .startAttr = 0x1F, .end = {1, 1}, .endAttr = 0x1F},
        AnsiCase{.name = "JWithoutTwoDoesNothing", .writes = {"HELLO", ESC + "[J", ESC + "[1J"},
                 .start = {1, 3}, .end = {6, 3}, .checkedRow = 3, .rowText = "HELLO"},
        AnsiCase{.name = "TwoJClearsWindow", .writes = {"HELLO", ESC + "[2J"},
                 .start = {1, 3}, .end = {1, 1}, .checkedRow = 3, .rowText = kBlank80},
        AnsiCase{.name = "KClearsToEndOfRow", .writes = {"HELLO WORLD", ESC + "[6D", ESC + "[K"},
                 .start = {1, 2}, .end = {6, 2}, .checkedRow = 2, .rowText = "HELLO   "},
        AnsiCase{.name = "ZeroKDoesNothing", .writes = {"HELLO", ESC + "[3D", ESC + "[0K"},
                 .start = {1, 2}, .end = {3, 2}, .checkedRow = 2, .rowText = "HELLO"},
        AnsiCase{.name = "RowOnlyGoesToColumnOne", .writes = {ESC + "[12H"}, .start = {30, 4}, .end = {1, 12}},
        AnsiCase{.name = "RowAndColumn", .writes = {ESC + "[3;10H"}, .start = {1, 1}, .end = {10, 3}},
        AnsiCase{.name = "FIsLikeH", .writes = {ESC + "[4;2F"}, .start = {1, 1}, .end = {2, 4}},
        AnsiCase{.name = "RowSemicolonNothingDoesNothing", .writes = {ESC + "[5;H"}, .start = {7, 7}, .end = {7, 7}},
        AnsiCase{.name = "LeadingSemicolonDropsSequence", .writes = {ESC + "[;5H"},
                 .start = {1, 6}, .end = {3, 6}, .checkedRow = 6, .rowText = "5H "},
        AnsiCase{.name = "RowBelowWindowRefused", .writes = {ESC + "[24;1H"}, .start = {4, 4}, .end = {4, 4}},
        AnsiCase{.name = "ColumnPastEdgeRefused", .writes = {ESC + "[1;81H"}, .start = {4, 4}, .end = {4, 4}},
        AnsiCase{.name = "UpPastTopRefused", .writes = {ESC + "[5A"}, .start = {9, 3}, .end = {9, 3}},
        AnsiCase{.name = "MovesByCount", .writes = {ESC + "[2A", ESC + "[3B", ESC + "[4C", ESC + "[2D"},
                 .start = {10, 10}, .end = {12, 11}},
        AnsiCase{.name = "MovesByOneWithoutCount", .writes = {ESC + "[A", ESC + "[C"},
                 .start = {10, 10}, .end = {11, 9}},
        AnsiCase{.name = "BareHGoesHome", .writes = {ESC + "[H"}, .start = {10, 10}, .end = {1, 1}},
        AnsiCase{.name = "SaveAndRestoreCursor", .writes = {ESC + "[s", "abc\r\n\n", ESC + "[u"},
                 .start = {5, 6}, .end = {5, 6}},
        AnsiCase{.name = "RestoreBeforeSaveGoesHome", .writes = {ESC + "[u"}, .start = {5, 6}, .end = {1, 1}},
        AnsiCase{.name = "ParametersOnSaveIgnored", .writes = {ESC + "[1s", ESC + "[u"},
                 .start = {5, 6}, .end = {1, 1}},
        AnsiCase{.name = "LowerFIgnored", .writes = {ESC + "[3;4f"}, .start = {5, 6}, .end = {5, 6}},
        AnsiCase{.name = "SplitClearAcrossWrites", .writes = {"HELLO", ESC, "[2", "J"},
                 .start = {1, 5}, .end = {1, 1}, .checkedRow = 5, .rowText = kBlank80},
        AnsiCase{.name = "SplitColourAcrossWrites", .writes = {ESC + "[0;1", ";33", ";40m"},
                 .start = {1, 1}, .end = {1, 1}, .endAttr = 14},
        AnsiCase{.name = "EscThenLetterShowsBoth", .writes = {ESC + "x"},
                 .start = {1, 2}, .end = {3, 2}, .checkedRow = 2, .rowText = "\x1bx"},
        AnsiCase{.name = "DoubleEscThenClear", .writes = {ESC + ESC + "[2J"},
                 .start = {4, 2}, .end = {1, 1}, .checkedRow = 2, .rowText = kBlank80},
        AnsiCase{.name = "EscInsideSequenceIsLost", .writes = {ESC + "[1" + ESC + "[2J"},
                 .start = {1, 2}, .end = {4, 2}, .checkedRow = 2, .rowText = "[2J "},
        AnsiCase{.name = "PrivateMarkerDropped", .writes = {ESC + "[?25h"},
                 .start = {1, 2}, .end = {4, 2}, .checkedRow = 2, .rowText = "25h "},
        AnsiCase{.name = "BackspaceInColumnOneDoesNothing", .writes = {"\b"}, .start = {1, 2}, .end = {1, 2}},
        AnsiCase{.name = "BackspaceErases", .writes = {"AB\b"},
                 .start = {1, 2}, .end = {2, 2}, .checkedRow = 2, .rowText = "A "},
        AnsiCase{.name = "DeleteErasesLikeBackspace", .writes = {"AB\x7f"},
                 .start = {1, 2}, .end = {2, 2}, .checkedRow = 2, .rowText = "A "},
        AnsiCase{.name = "NulIgnored", .writes = {std::string("A\0B", 3)},
                 .start = {1, 2}, .end = {3, 2}, .checkedRow = 2, .rowText = "AB"},
        AnsiCase{.name = "TabFromColumnOne", .writes = {"\t"}, .start = {1, 2}, .end = {9, 2}},
        AnsiCase{.name = "TabFromColumnEight", .writes = {"\t"}, .start = {8, 2}, .end = {9, 2}},
        AnsiCase{.name = "TabAtColumnEightyWraps", .writes = {"\t"}, .start = {80, 2}, .end = {1, 3}},
        AnsiCase{.name = "FormFeedClears", .writes = {"HELLO\f"},
                 .start = {1, 4}, .end = {1, 1}, .checkedRow = 4, .rowText = kBlank80},
        AnsiCase{.name = "CrLfMoveToNextRow", .writes = {"AB\r\n"},
                 .start = {3, 2}, .end = {1, 3}, .checkedRow = 2, .rowText = "  AB"},
        AnsiCase{.name = "CursorRowWrapsAtEightBits", .writes = {ESC + "[259A"}, .start = {1, 5}, .end = {1, 2}}),
    testsupport::NameFromName{});

TEST_F(DoorTest, OverlongParameterRunIsCutAndStillEnded) {
  console::Window(1, 1, 80, 23);
  // With ESC and the bracket this is 302 bytes, more than the 255 that stay pending; the surplus
  // is discarded, but the sequence stays open for its final letter.
  LocalWrite(ESC + "[" + std::string(300, '1'));
  EXPECT_EQ(AnsiPendingText().size(), 255u);
  LocalWrite("m");
  EXPECT_TRUE(AnsiPendingText().empty());
  // A Z in the first column shows that neither the surplus digits nor the m were printed, since
  // each would have moved the cursor on.
  LocalWrite("Z");
  EXPECT_EQ(ScreenText(1).substr(0, 1), "Z");
}

TEST_F(DoorTest, TakeNumberWrapsAtSixteenBits) {
  std::uint16_t number = 1;
  // 65537 is 65536 + 1, so 1 is left in sixteen bits. The digits are consumed and the text from
  // the semicolon on is returned.
  EXPECT_EQ(TakeNumber("65537;2H", number), ";2H");
  EXPECT_EQ(number, 1);
  // Without a leading digit the text comes back whole and the number is set to 0, replacing the 1
  // left by the call above; digits further on are not looked for.
  EXPECT_EQ(TakeNumber("x12", number), "x12");
  EXPECT_EQ(number, 0);
}

}  // namespace
}  // namespace reeltrove::testing
