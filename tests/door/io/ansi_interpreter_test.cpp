// The local ANSI interpreter: each sequence's effect on the cursor, the attribute and the cells,
// including sequences split across writes.
#include "door/io/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_fixture.h"
#include "platform/console.h"
#include "platform/sim/sim_machine.h"

namespace reeltrove::testing {
namespace {

namespace console = pc::console;
using pc::sim::ScreenText;

const std::string ESC = "\x1b";

struct AnsiCase {
  const char* name;
  std::vector<std::string> writes;  // each handed to LocalWrite in turn
  int startX, startY;
  std::uint8_t startAttr;
  int endX, endY;
  std::uint8_t endAttr;
  int checkedRow;       // screen row whose text is checked (0: none)
  std::string rowText;  // the start of that row
};

class AnsiInterpreterTest : public DoorTest, public ::testing::WithParamInterface<AnsiCase> {
 protected:
  void SetUp() override {
    console::Window(1, 1, 80, 23);
    console::SetTextAttr(7);
  }
};

TEST_P(AnsiInterpreterTest, Renders) {
  const AnsiCase& c = GetParam();
  console::GotoXY(c.startX, c.startY);
  console::SetTextAttr(c.startAttr);
  for (const std::string& text : c.writes) LocalWrite(text);
  EXPECT_EQ(console::WhereX(), c.endX);
  EXPECT_EQ(console::WhereY(), c.endY);
  EXPECT_EQ(console::TextAttr(), c.endAttr);
  if (c.checkedRow != 0) {
    EXPECT_EQ(ScreenText(c.checkedRow).substr(0, c.rowText.size()), c.rowText);
  }
}

const std::string kBlank80(80, ' ');

INSTANTIATE_TEST_SUITE_P(
    Sequences, AnsiInterpreterTest,
    ::testing::Values(
        AnsiCase{"EmptyMChangesNothing", {ESC + "[m"}, 5, 5, 0x1E, 5, 5, 0x1E, 5, "    " + std::string(8, ' ')},
        AnsiCase{"ZeroMResets", {ESC + "[0m"}, 1, 1, 0x1E, 1, 1, 7, 0, ""},
        AnsiCase{"BrightThenEmptyResets", {ESC + "[1;m"}, 1, 1, 7, 1, 1, 7, 0, ""},
        AnsiCase{"BlinkBrightRedOnBlue", {ESC + "[0;5;1;31;44m"}, 1, 1, 7, 1, 1, 156, 0, ""},
        AnsiCase{"ForegroundKeepsBackground", {ESC + "[36m"}, 1, 1, 0x1F, 1, 1, 0x1B, 0, ""},
        AnsiCase{"UnknownParameterIgnored", {ESC + "[7;22m"}, 1, 1, 0x1F, 1, 1, 0x1F, 0, ""},
        AnsiCase{"JWithoutTwoDoesNothing", {"HELLO", ESC + "[J", ESC + "[1J"}, 1, 3, 7, 6, 3, 7, 3, "HELLO"},
        AnsiCase{"TwoJClearsWindow", {"HELLO", ESC + "[2J"}, 1, 3, 7, 1, 1, 7, 3, kBlank80},
        AnsiCase{"KClearsToEndOfRow", {"HELLO WORLD", ESC + "[6D", ESC + "[K"}, 1, 2, 7, 6, 2, 7, 2, "HELLO   "},
        AnsiCase{"ZeroKDoesNothing", {"HELLO", ESC + "[3D", ESC + "[0K"}, 1, 2, 7, 3, 2, 7, 2, "HELLO"},
        AnsiCase{"RowOnlyGoesToColumnOne", {ESC + "[12H"}, 30, 4, 7, 1, 12, 7, 0, ""},
        AnsiCase{"RowAndColumn", {ESC + "[3;10H"}, 1, 1, 7, 10, 3, 7, 0, ""},
        AnsiCase{"FIsLikeH", {ESC + "[4;2F"}, 1, 1, 7, 2, 4, 7, 0, ""},
        AnsiCase{"RowSemicolonNothingDoesNothing", {ESC + "[5;H"}, 7, 7, 7, 7, 7, 7, 0, ""},
        AnsiCase{"LeadingSemicolonDropsSequence", {ESC + "[;5H"}, 1, 6, 7, 3, 6, 7, 6, "5H "},
        AnsiCase{"RowBelowWindowRefused", {ESC + "[24;1H"}, 4, 4, 7, 4, 4, 7, 0, ""},
        AnsiCase{"ColumnPastEdgeRefused", {ESC + "[1;81H"}, 4, 4, 7, 4, 4, 7, 0, ""},
        AnsiCase{"UpPastTopRefused", {ESC + "[5A"}, 9, 3, 7, 9, 3, 7, 0, ""},
        AnsiCase{"MovesByCount", {ESC + "[2A", ESC + "[3B", ESC + "[4C", ESC + "[2D"}, 10, 10, 7, 12, 11, 7, 0, ""},
        AnsiCase{"MovesByOneWithoutCount", {ESC + "[A", ESC + "[C"}, 10, 10, 7, 11, 9, 7, 0, ""},
        AnsiCase{"BareHGoesHome", {ESC + "[H"}, 10, 10, 7, 1, 1, 7, 0, ""},
        AnsiCase{"SaveAndRestoreCursor", {ESC + "[s", "abc\r\n\n", ESC + "[u"}, 5, 6, 7, 5, 6, 7, 0, ""},
        AnsiCase{"RestoreBeforeSaveGoesHome", {ESC + "[u"}, 5, 6, 7, 1, 1, 7, 0, ""},
        AnsiCase{"ParametersOnSaveIgnored", {ESC + "[1s", ESC + "[u"}, 5, 6, 7, 1, 1, 7, 0, ""},
        AnsiCase{"LowerFIgnored", {ESC + "[3;4f"}, 5, 6, 7, 5, 6, 7, 0, ""},
        AnsiCase{"SplitClearAcrossWrites", {"HELLO", ESC, "[2", "J"}, 1, 5, 7, 1, 1, 7, 5, kBlank80},
        AnsiCase{"SplitColourAcrossWrites", {ESC + "[0;1", ";33", ";40m"}, 1, 1, 7, 1, 1, 14, 0, ""},
        AnsiCase{"EscThenLetterShowsBoth", {ESC + "x"}, 1, 2, 7, 3, 2, 7, 2, "\x1bx"},
        AnsiCase{"DoubleEscThenClear", {ESC + ESC + "[2J"}, 4, 2, 7, 1, 1, 7, 2, kBlank80},
        AnsiCase{"EscInsideSequenceIsLost", {ESC + "[1" + ESC + "[2J"}, 1, 2, 7, 4, 2, 7, 2, "[2J "},
        AnsiCase{"PrivateMarkerDropped", {ESC + "[?25h"}, 1, 2, 7, 4, 2, 7, 2, "25h "},
        AnsiCase{"BackspaceInColumnOneDoesNothing", {"\b"}, 1, 2, 7, 1, 2, 7, 0, ""},
        AnsiCase{"BackspaceErases", {"AB\b"}, 1, 2, 7, 2, 2, 7, 2, "A "},
        AnsiCase{"DeleteErasesLikeBackspace", {"AB\x7f"}, 1, 2, 7, 2, 2, 7, 2, "A "},
        AnsiCase{"NulIgnored", {std::string("A\0B", 3)}, 1, 2, 7, 3, 2, 7, 2, "AB"},
        AnsiCase{"TabFromColumnOne", {"\t"}, 1, 2, 7, 9, 2, 7, 0, ""},
        AnsiCase{"TabFromColumnEight", {"\t"}, 8, 2, 7, 9, 2, 7, 0, ""},
        AnsiCase{"TabAtColumnEightyWraps", {"\t"}, 80, 2, 7, 1, 3, 7, 0, ""},
        AnsiCase{"FormFeedClears", {"HELLO\f"}, 1, 4, 7, 1, 1, 7, 4, kBlank80},
        AnsiCase{"CrLfMoveToNextRow", {"AB\r\n"}, 3, 2, 7, 1, 3, 7, 2, "  AB"},
        AnsiCase{"CursorRowWrapsAtEightBits", {ESC + "[259A"}, 1, 5, 7, 1, 2, 7, 0, ""}),
    [](const ::testing::TestParamInfo<AnsiCase>& param) { return std::string(param.param.name); });

TEST_F(DoorTest, OverlongParameterRunIsCutAndStillEnded) {
  console::Window(1, 1, 80, 23);
  LocalWrite(ESC + "[" + std::string(300, '1'));
  EXPECT_EQ(AnsiPendingText().size(), 255u);
  LocalWrite("m");
  EXPECT_TRUE(AnsiPendingText().empty());
  LocalWrite("Z");
  EXPECT_EQ(ScreenText(1).substr(0, 1), "Z");
}

TEST_F(DoorTest, TakeNumberWrapsAtSixteenBits) {
  std::uint16_t number = 1;
  EXPECT_EQ(TakeNumber("65537;2H", number), ";2H");
  EXPECT_EQ(number, 1);
  EXPECT_EQ(TakeNumber("x12", number), "x12");
  EXPECT_EQ(number, 0);
}

}  // namespace
}  // namespace reeltrove::testing
