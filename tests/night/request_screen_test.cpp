// The cells of the runner's screen while a request is restored: the blue window of columns 20 to
// 65, rows 7 to 20, on a black screen, each row in its colour.
#include "night_fixture.h"
#include "pc/screen/video.h"

namespace dusktrove::testing {
namespace {

constexpr std::uint8_t kOnBlue = 0x10;

struct RowPiece {
  int row;
  int column;  // in the window
  const char* text;
  std::uint8_t colour;
};

// The screen as it stands while the only command runs.
class RequestScreenTest : public NightTest {
 protected:
  void RunOneRequest() {
    WriteFile("dusktrov.cfg", "C:\\FILES\\\r\nC:\\RESTORE\\\r\nYES\r\n");
    WriteFile("flagfile", FlagfileRecord("3", "FOO.ZIP     ", "JOHN DOE"));
    machine.process.onRun = [this](const pc::sim::ProgramRun&) {
      for (int row = 1; row <= 14; ++row) rows_.push_back(WindowRow(row));
      for (int row = 1; row <= 14; ++row) {
        for (int column = 1; column <= 46; ++column) attrs_[row - 1][column - 1] = WindowAttr(column, row);
      }
      outsideAttr_ = pc::sim::CellAttr(19, 7);
      return pc::ExecOutcome{};
    };
    DuskTroveMain();
  }
  std::vector<std::string> rows_;
  std::uint8_t attrs_[14][46] = {};
  std::uint8_t outsideAttr_ = 0;
};

TEST_F(RequestScreenTest, EachRowHasItsTextAndColour) {
  RunOneRequest();
  ASSERT_EQ(rows_.size(), 14u);
  const RowPiece pieces[] = {
      {2, 1, "        DuskTrove v 4.2 for ReelTrove ", 5},
      {4, 1, " Processing File -> ", 15},
      {4, 21, "FOO.ZIP     ", 14},
      {5, 1, " Volume ----------> ", 15},
      {5, 21, "3", 14},
      {6, 1, " User Requested --> ", 15},
      {6, 21, "JOHN DOE", 14},
      {7, 1, " Source Path -----> ", 15},
      {7, 21, "C:\\FILES\\", 14},
      {8, 1, " Target Path -----> ", 15},
      {8, 21, "C:\\RESTORE\\", 14},
      {10, 1, "          Multi-Volume Mode Active ", 4},
      {12, 1, "      Restoring File....... Please Wait", 132},
  };
  for (const RowPiece& piece : pieces) {
    const std::string text = piece.text;
    EXPECT_EQ(rows_[piece.row - 1].substr(piece.column - 1, text.size()), text) << "row " << piece.row;
    for (std::size_t i = 0; i < text.size(); ++i) {
      EXPECT_EQ(attrs_[piece.row - 1][piece.column - 1 + i], kOnBlue | piece.colour) << "row " << piece.row;
    }
  }
  for (int row : {1, 3, 9, 11}) EXPECT_EQ(rows_[row - 1], std::string(46, ' ')) << "row " << row;
  EXPECT_EQ(attrs_[13][45], 0x17);  // the rest of the window is blue
  EXPECT_EQ(outsideAttr_, 0x07);    // the screen around it is black
}

// Run from a terminal, the sysop sees the whole request window while the restore runs (minutes, on
// a tape), not only once the command has returned.
TEST_F(RequestScreenTest, TheWindowIsInViewWhileTheCommandRuns) {
  WriteFile("flagfile", FlagfileRecord("3", "FOO.ZIP     ", "JOHN DOE") + FlagfileRecord("4", "BAR.ZIP", "ANN LEE"));
  std::vector<bool> inView;
  machine.process.onRun = [this, &inView](const pc::sim::ProgramRun&) {
    inView.push_back(machine.display.shown == pc::ActiveScreen());
    return pc::ExecOutcome{};
  };
  DuskTroveMain();
  EXPECT_EQ(inView, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace dusktrove::testing
