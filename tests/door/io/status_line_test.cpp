// The status rows cell by cell in both layouts, the Home key, and the text window left as it was.
#include "door/io/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "door/door_fixture.h"
#include "door/io/door_input.h"
#include "door/setup/door_options.h"
#include "machines/sim_machine.h"
#include "pc/keyboard/keyboard.h"
#include "pc/screen/console.h"
#include "pc/screen/video.h"

namespace reeltrove::testing {
namespace {

namespace console = pc::console;
using pc::sim::CellAttr;
using pc::sim::ScreenText;

// An 80-column row with texts placed at 1-based columns.
std::string Row(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string row(80, ' ');
  for (const auto& [column, text] : pieces) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

class StatusLineTest : public DoorTest {
 protected:
  StatusLineTest() {
    console::Window(1, 1, 80, 23);
    CallerInfo.UserName = "Joe Caller";
    CallerInfo.DoorTitle = "ReelTrove v7.0";
    CallerInfo.SecurityLevel = 100;
    CallerInfo.BaudRate = 19200;
    CallerInfo.StartHour = 11;
    CallerInfo.StartMinute = 53;
    machine.clock.Set(12, 0, 30);  // seven whole minutes later
  }
};

TEST_F(StatusLineTest, CallerDetailsLayout) {
  DrawStatusLine(true);
  EXPECT_EQ(ScreenText(24), Row({{2, "Joe Caller "}, {33, "ReelTrove v7.0"}, {66, "Time On  :   7"}}));
  EXPECT_EQ(ScreenText(25), Row({{2, "Security Level: 100"}, {33, "[HOME] For Help"}, {52, "(19200)"}, {66, "Time Left : 53"}}));
  for (int column = 1; column <= 80; ++column) {
    ASSERT_EQ(CellAttr(column, 24), kStatusAttribute);
    ASSERT_EQ(CellAttr(column, 25), kStatusAttribute);
  }
}

TEST_F(StatusLineTest, KeyLegendLayout) {
  CallerInfo.SysopHelpShown = true;
  DrawStatusLine(true);
  EXPECT_EQ(ScreenText(24), Row({{2, "[F6] Take 5 Minutes"}, {30, "[ALT]+[D] Drop To DOS"}, {65, "[F9] Quit Door"}}));
  EXPECT_EQ(ScreenText(25), Row({{2, "[F7] Give 5 Minutes"}, {30, "[F10] Chat Mode"}}));
}

// With --no-shell, Alt-D does nothing, and the legend does not offer it.
TEST_F(StatusLineTest, TheLegendOffersAltDOnlyWithAShell) {
  ChangeDoorOptions().NoShell = true;
  CallerInfo.SysopHelpShown = true;
  DrawStatusLine(true);
  EXPECT_EQ(ScreenText(24), Row({{2, "[F6] Take 5 Minutes"}, {65, "[F9] Quit Door"}}));
  EXPECT_EQ(ScreenText(25), Row({{2, "[F7] Give 5 Minutes"}, {30, "[F10] Chat Mode"}}));
}

// A board's day of 1440 minutes (from any drop file, or F7 past 999) shows as 999: the row keeps its
// 80 columns, and the screen does not scroll.
TEST_F(StatusLineTest, TheTimeLeftShowsAtMost999) {
  for (const int minutes : {1006, 1447, 32000}) {
    CallerInfo.MinutesLeft = static_cast<std::int16_t>(minutes);
    DrawStatusLine(true);
    EXPECT_EQ(ScreenText(25).substr(65), "Time Left :999 ") << minutes;
    EXPECT_EQ(ScreenText(24), Row({{2, "Joe Caller "}, {33, "ReelTrove v7.0"}, {66, "Time On  :   7"}})) << minutes;
  }
  CallerInfo.MinutesLeft = 1005;  // 998 once the seven minutes on are taken
  DrawStatusLine(true);
  EXPECT_EQ(ScreenText(25).substr(65), "Time Left :998 ");
}

// A door run as root says so in both layouts, in the gap before their second column.
TEST_F(StatusLineTest, RootIsShownInBothLayouts) {
  machine.process.superuser = true;
  DrawStatusLine(true);
  EXPECT_EQ(ScreenText(25), Row({{2, "Security Level: 100"}, {24, "[ROOT]"}, {33, "[HOME] For Help"}, {52, "(19200)"},
                                 {66, "Time Left : 53"}}));
  CallerInfo.SysopHelpShown = true;
  DrawStatusLine(true);
  EXPECT_EQ(ScreenText(25), Row({{2, "[F7] Give 5 Minutes"}, {24, "[ROOT]"}, {30, "[F10] Chat Mode"}}));
  // A notice keeps the row whole while it is shown.
  CallerInfo.SysopHelpShown = false;
  ShowStatusNotice("Request not recorded: flagfile cannot be written");
  EXPECT_EQ(ScreenText(25), Row({{2, "Request not recorded: flagfile cannot be written"}, {66, "Time Left : 53"}}));
}

TEST_F(StatusLineTest, LocalCallTitleAndNegativeTimeLeft) {
  CallerInfo.BaudRate = 0;
  CallerInfo.DoorTitle = "Twenty characters!!!";
  CallerInfo.MinutesLeft = 5;
  DrawStatusLine(true);
  EXPECT_EQ(ScreenText(24).substr(29, 20), "Twenty characters!!!");
  EXPECT_EQ(ScreenText(25).substr(51, 7), "(LOCAL)");
  EXPECT_EQ(ScreenText(25).substr(65, 14), "Time Left : -2");
}

TEST_F(StatusLineTest, RedrawWithoutClearingOverwritesInPlace) {
  CallerInfo.DoorTitle = "";
  DrawStatusLine(true);
  console::Window(1, 24, 80, 25);
  console::GotoXY(20, 1);
  console::Write("ZZZ");
  console::Window(1, 1, 80, 23);
  DrawStatusLine(false);
  EXPECT_EQ(ScreenText(24).substr(19, 3), "ZZZ");
}

TEST_F(StatusLineTest, HomeTwiceSwitchesLayoutsAndLeavesTheTextWindowAsItWas) {
  DrawStatusLine(true);
  const std::string details = ScreenText(24);
  console::GotoXY(10, 5);
  console::SetTextAttr(0x1E);
  const std::uint16_t shape = pc::GetCursorShape();

  machine.keyboard.Press(pc::scan::kHome);
  EXPECT_EQ(LocalReadKey(), 0);
  EXPECT_TRUE(ScreenText(24).starts_with(" [F6] Take 5 Minutes"));
  machine.keyboard.Press(pc::scan::kHome);
  EXPECT_EQ(LocalReadKey(), 0);
  EXPECT_EQ(ScreenText(24), details);

  EXPECT_EQ(console::WhereX(), 10);
  EXPECT_EQ(console::WhereY(), 5);
  EXPECT_EQ(console::TextAttr(), 0x1E);
  EXPECT_EQ(console::CurrentWindow().bottom, 23);
  EXPECT_EQ(pc::GetCursorShape(), shape);
}

// A notice for the sysop stands on the second row, up to the time left, until Home has shown the
// legend; the caller's details come back after it.
TEST_F(StatusLineTest, ANoticeStaysUntilTheSysopSwitchesToTheLegend) {
  DrawStatusLine(true);
  const std::string details = ScreenText(25);
  ShowStatusNotice("Request NOT recorded: flagfile: No space left on device");
  EXPECT_EQ(ScreenText(25), Row({{2, "Request NOT recorded: flagfile: No space left on device"}, {66, "Time Left : 53"}}));
  DrawStatusLine(false);
  EXPECT_TRUE(ScreenText(25).starts_with(" Request NOT recorded"));
  machine.keyboard.Press(pc::scan::kHome);
  LocalReadKey();
  machine.keyboard.Press(pc::scan::kHome);
  LocalReadKey();
  EXPECT_EQ(ScreenText(25), details);
}

TEST_F(StatusLineTest, SwitchedOffDrawsNothing) {
  CallerInfo.StatusLineOn = false;
  DrawStatusLine(true);
  EXPECT_EQ(ScreenText(24), std::string(80, ' '));
}

}  // namespace
}  // namespace reeltrove::testing
