// The start-up's own steps after the configuration: the first name, the port opened and programmed
// for the caller's speed or the locked one, the text screen's segment, the start time, the local
// screen cleared with its window above the status rows, which are drawn.
#include "door/setup/door_init.h"

#include <gtest/gtest.h>

#include "door/setup/door_options.h"

#include "door/io/serial_driver.h"
#include "door/setup/setup_fixture.h"
#include "pc/screen/console.h"
#include "pc/screen/video.h"
#include "support/system_log_capture.h"

namespace reeltrove::testing {
namespace {

using pc::sim::ScreenText;

const std::string kMark = "\xFE";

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

// Root hands root to whoever has the sysop keys: the sysop is told on stderr and in the system log,
// and nothing is said for anyone else.
TEST_F(DoorInitTest, ADoorRunAsRootWarns) {
  const testsupport::SystemLogCapture systemLog;
  Unseen();
  StartLocally("Sam Sysop");
  EXPECT_EQ(log, "");
  EXPECT_TRUE(systemLog.events.empty());

  FreshProgram();
  machine.process.superuser = true;
  pc::InstallMachine(pc::Machine{&unseen, &machine.keyboard, &machine.clock, &machine.process});
  StartLocally("Sam Sysop");
  EXPECT_TRUE(log.starts_with("reeltrove: warning: running as root;")) << log;
  ASSERT_EQ(systemLog.events.size(), 1u);
  EXPECT_EQ(systemLog.events[0].message + "\n", log);
}

// With --no-shell there is no root shell to warn of: the warning says only that the door runs as root.
TEST_F(DoorInitTest, ARootDoorWithoutTheShellDoesNotOfferOne) {
  machine.process.superuser = true;
  pc::InstallMachine(pc::Machine{&unseen, &machine.keyboard, &machine.clock, &machine.process});
  ChangeDoorOptions().NoShell = true;
  StartLocally("Sam Sysop");
  EXPECT_EQ(log, "reeltrove: warning: running as root (run the door as the BBS's own user)\n");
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

// The text screen is where the PC's video adapters put it: B800 on a colour one, B000 on a
// monochrome one.
TEST_F(DoorInitTest, TheMonochromeModeMovesTheTextScreen) {
  StartLocally("Sam");
  EXPECT_EQ(CallerInfo.VideoSegment, 0xB800);
  FreshProgram();
  pc::Video().mode = pc::kMonoTextMode;
  StartLocally("Sam");
  EXPECT_EQ(CallerInfo.VideoSegment, 0xB000);
}

struct PortCase {
  const char* name;
  std::string portLine;     // line 1 of DOOR.SYS; the caller's speed on line 2 is 2400
  std::string lockedSpeed;  // line 5 of the configuration
  bool open;
  std::uint16_t divisor;    // 0: the line was never programmed
  std::string speedShown;   // in the second status row, column 52
};

class DoorInitPortTest : public DoorInitTest, public ::testing::WithParamInterface<PortCase> {};

// The start-up opens the port DOOR.SYS names and programs 8N1 at the locked speed when there is
// one, else at the caller's; the status row shows the caller's speed either way.
TEST_P(DoorInitPortTest, OpensAndProgramsThePortTheDropFileNames) {
  const PortCase& c = GetParam();
  ComClose();  // the fixture's port: the start-up opens its own
  dir.Write("node/reeltrove.cfg", Lines({"GAP", "node", "", "", c.lockedSpeed}));
  dir.Write("node/DOOR.SYS", Lines({c.portLine, "2400", "8", "1", "19200", "Y", "Y", "Y", "Y", "Joe Caller",
                                    "Springfield", "555-1234", "555-1234", "secret", "100", "5", "01/01/93", "3600",
                                    "60", "GR"}));
  SetCommandLine({"node/reeltrove.cfg"});
  bool open = false;
  std::string speedRow;
  EXPECT_TRUE(RunStep([&] {
    DoorInit();
    open = SerialDriver.PortOpen;  // before the exit handling closes it
    speedRow = ScreenText(25);
  }));
  EXPECT_EQ(open, c.open);
  EXPECT_EQ(machine.com1.divisor, c.divisor);
  EXPECT_EQ(machine.com1.settingsApplied > 0, c.divisor != 0);
  if (c.open) {
    EXPECT_EQ(machine.com1.lineControl, 0x03);
  }
  EXPECT_EQ(speedRow.substr(51, c.speedShown.size()), c.speedShown);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, DoorInitPortTest,
    ::testing::Values(PortCase{"LockedSpeed", "COM1:", "38400", true, 3, "(2400)"},
                      PortCase{"CallersSpeed", "COM1:", "0", true, 48, "(2400)"},
                      PortCase{"Com0LeavesThePortClosed", "COM0:", "38400", false, 0, "(LOCAL)"}),
    [](const ::testing::TestParamInfo<PortCase>& c) { return std::string(c.param.name); });

// A remote call on a port the door does not have, or one with nothing behind it, is a start-up
// failure said before anything is drawn, not a menu drawn to nobody.
TEST_F(DoorInitTest, APortThatCannotOpenEndsTheStartUpSayingWhy) {
  const std::pair<std::string, std::string> cases[] = {
      {"COM5:", kMark + " ERROR: the drop file names COM5, and the door has COM1 to COM4 only!"},
      {"COM4:", kMark + " ERROR: COM4: nothing is connected to it!"},
  };
  for (const auto& [portLine, message] : cases) {
    FreshProgram();
    unseen.beeps = 0;
    pc::Machine headless = pc::TheMachine();
    headless.display = &unseen;
    pc::InstallMachine(headless);
    dir.Write("node/DOOR.SYS", Lines({portLine, "2400", "8", "1", "19200", "Y", "Y", "Y", "Y", "Joe Caller",
                                      "Springfield", "555-1234", "555-1234", "secret", "100", "5", "01/01/93",
                                      "3600", "60", "GR"}));
    SetCommandLine({"node/reeltrove.cfg"});
    EXPECT_FALSE(RunStep(DoorInit)) << portLine;
    ExpectFailure(message);
    EXPECT_EQ(log, message + "\n");
    EXPECT_EQ(ScreenText(25), std::string(80, ' ')) << "no status rows drawn";
  }
}

}  // namespace
}  // namespace reeltrove::testing
