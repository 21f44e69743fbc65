// The start-up's own steps after the configuration: the first name, the text screen's segment, the
// start time, the local screen cleared with its window above the status rows, which are drawn.
#include "door/setup/door_init.h"

#include <gtest/gtest.h>

#include "door/setup/setup_fixture.h"
#include "platform/console.h"
#include "platform/video.h"

namespace reeltrove::testing {
namespace {

using pc::sim::ScreenText;

class DoorInitTest : public SetupTest {
 protected:
  DoorInitTest() { dir.Write("node/reeltrove.cfg", "GAP\r\nnode\r\n"); }

  // A local logon with the name typed, up to the end of the start-up.
  void StartLocally(const std::string& name) {
    machine.keyboard.Type(name + "\r");
    SetCommandLine({"node/reeltrove.cfg", "LOCAL"});
    EXPECT_TRUE(RunStep([this] {
      DoorInit();
      window = pc::console::CurrentWindow();
      attribute = pc::console::TextAttr();
      snow = pc::console::CheckSnow();
      row1 = ScreenText(1);
      row24 = ScreenText(24);
      row25 = ScreenText(25);
    }));
  }

  pc::console::WindowRect window;
  std::uint8_t attribute = 0;
  bool snow = true;
  std::string row1, row24, row25;
};

TEST_F(DoorInitTest, TheFirstNameIsTheNameUpToItsFirstSpace) {
  for (const auto& [name, first] : std::vector<std::pair<std::string, std::string>>{
           {"Sam Sysop", "Sam"}, {"Cher", "Cher"}, {" Sam", ""}, {"Mary Ann Smith", "Mary"}}) {
    FreshProgram();
    StartLocally(name);
    EXPECT_EQ(CallerInfo.FirstName, first) << name;
  }
}

TEST_F(DoorInitTest, TheLocalScreenIsClearedAboveTheStatusRows) {
  pc::console::SetTextAttr(0x1E);
  StartLocally("Sam Sysop");
  EXPECT_EQ(row1, std::string(80, ' '));  // the logon's lines are gone
  EXPECT_TRUE(row24.starts_with(" Sam Sysop "));
  EXPECT_NE(row25.find("(LOCAL)"), std::string::npos);
  EXPECT_EQ(window.top, 1);
  EXPECT_EQ(window.bottom, 23);
  EXPECT_EQ(window.right, 80);
  EXPECT_EQ(attribute, 7);
  EXPECT_FALSE(snow);
}

TEST_F(DoorInitTest, TheStartTimeDropsTheHundredths) {
  machine.clock.nowMs = (23LL * 3600 + 59 * 60 + 30) * 1000 + 990;
  StartLocally("Sam");
  EXPECT_EQ(CallerInfo.StartHour, 23);
  EXPECT_EQ(CallerInfo.StartMinute, 59);
  EXPECT_EQ(CallerInfo.StartSecond, 30);
}

TEST_F(DoorInitTest, TheMonochromeModeMovesTheTextScreen) {
  StartLocally("Sam");
  EXPECT_EQ(CallerInfo.VideoSegment, kColourVideoSegment);
  FreshProgram();
  pc::Video().mode = pc::kMonoTextMode;
  StartLocally("Sam");
  EXPECT_EQ(CallerInfo.VideoSegment, kMonoVideoSegment);
}

}  // namespace
}  // namespace reeltrove::testing
