// The exit handler on every way the door ends: the caller's Q, the time allowance, inactivity,
// the sysop's F9, a lost carrier, a start-up failure, a missing configuration, the end of the
// local keyboard and a run-time error. Each time it runs once: the caller gets the closing colour
// once, the status rows are blank, the active window, in light grey, and a remote call's port is
// handed back with the modem still holding the line.
#include "door/caller_bytes.h"
#include "door/sysop/door_exit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/call_fixture.h"
#include "door/port_state.h"
#include "door/setup/door_init.h"
#include "machines/sim_machine.h"
#include "pc/keyboard/keyboard.h"
#include "pc/program/halt.h"
#include "pc/screen/console.h"
#include "pc/screen/video.h"
#include "support/system_log_capture.h"

namespace reeltrove::testing {
namespace {

namespace console = pc::console;
using pc::sim::ScreenText;


class DoorExitTest : public CallTest {
 protected:
  // Rows 24 and 25 as an earlier program left them, so that blanking them shows.
  DoorExitTest() {
    for (int row = 24; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        pc::ActiveScreen()[(row - 1) * pc::kRowBytes + (column - 1) * 2] = 'X';
      }
    }
  }

  void ExpectStatusRowsBlank() {
    EXPECT_EQ(ScreenText(24), std::string(80, ' '));
    EXPECT_EQ(ScreenText(25), std::string(80, ' '));
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(pc::sim::CellAttr(column, 25), 7);
    const console::WindowRect window = console::CurrentWindow();
    EXPECT_EQ(window.top, 24);
    EXPECT_EQ(window.bottom, 25);
    EXPECT_EQ(window.left, 1);
    EXPECT_EQ(window.right, 80);
    EXPECT_EQ(console::TextAttr(), 7);
    EXPECT_EQ(console::WhereX(), 1);
    EXPECT_EQ(console::WhereY(), 1);
  }

  // The closing colour is the last thing the caller got, and it came once.
  void ExpectClosingColourOnce(const std::string& bytes) {
    EXPECT_TRUE(bytes.ends_with(kGrey));
    EXPECT_FALSE(bytes.ends_with(kGrey + kGrey));
  }

  // A remote call whose port the door opens itself, over an earlier handler in COM1's vector.
  void SetUpRemoteCallOverAnEarlierHandler() {
    SetUpCall(true, 2400);
    ComClose();  // the fixture's port: the door's start-up opens its own
    pc::SetIntVec(kIrq4Vector, EarlierHandler);
    maskBefore = pc::PortIn(kPicMask);
    machine.portWrites.clear();
  }

  // The port was closed once, as the last thing done to it, and handed back.
  void ExpectPortHandedBackOnce() {
    const std::vector<pc::PortWrite> close = Com1CloseWrites(maskBefore);
    const std::vector<pc::PortWrite>& writes = machine.portWrites;
    ASSERT_GE(writes.size(), close.size());
    EXPECT_TRUE(std::equal(close.begin(), close.end(), writes.end() - static_cast<long>(close.size())));
    EXPECT_EQ(std::count(writes.begin(), writes.end(), close.front()), 1);  // FIFO off: one close
    ExpectCom1HandedBack(machine.com1, EarlierHandler);
  }

  std::uint8_t maskBefore = 0;
};

TEST_F(DoorExitTest, TheCallersQuit) {
  SetUpCall(true, 2400);
  machine.keyboard.Type("Q");
  EXPECT_EQ(Run(), 0);
  ExpectClosingColourOnce(CallerBytes());
  ExpectStatusRowsBlank();
}

TEST_F(DoorExitTest, TheTimeAllowance) {
  SetUpCall(true, 2400, 0);
  EXPECT_EQ(Run(), 0);
  const std::string bytes = CallerBytes();
  EXPECT_NE(bytes.find("Sorry, your time has expired!"), std::string::npos);
  ExpectClosingColourOnce(bytes);
  ExpectStatusRowsBlank();
}

TEST_F(DoorExitTest, Inactivity) {
  SetUpCall(true, 2400);
  EXPECT_EQ(Run(), 0);
  const std::string bytes = CallerBytes();
  EXPECT_NE(bytes.find("Keyboard input time has expired!"), std::string::npos);
  ExpectClosingColourOnce(bytes);
  ExpectStatusRowsBlank();
}

TEST_F(DoorExitTest, TheSysopsF9) {
  SetUpRemoteCallOverAnEarlierHandler();
  machine.keyboard.PressAt(machine.clock.NowMs() + 2000, pc::scan::kF9);
  EXPECT_EQ(Run(), 0);
  const std::string bytes = CallerBytes();
  EXPECT_NE(bytes.find("Select ->"), std::string::npos);
  EXPECT_EQ(bytes.find("expired"), std::string::npos);
  ExpectClosingColourOnce(bytes);
  ExpectStatusRowsBlank();
  ExpectPortHandedBackOnce();
}

// A caller's XOFF that no XON follows holds the door's output, but not its end: F9 ends the call
// at once, and the closing colour still goes out.
TEST_F(DoorExitTest, TheSysopsF9WhileTheCallersXoffHoldsOutput) {
  SetUpRemoteCallOverAnEarlierHandler();
  const std::int64_t start = machine.clock.NowMs();
  machine.com1.PushAt(start + 1000, "\x13");
  machine.keyboard.PressAt(start + 2000, pc::scan::kF9);
  machine.com1.PushAt(start + 600000, "\x11");  // ten minutes on: an XON the call must not wait for
  EXPECT_EQ(Run(), 0);
  EXPECT_LT(machine.clock.NowMs() - start, 10000);
  ExpectClosingColourOnce(CallerBytes());
  ExpectPortHandedBackOnce();
}

TEST_F(DoorExitTest, ALostCarrier) {
  SetUpRemoteCallOverAnEarlierHandler();
  machine.com1.HangUpAt(machine.clock.NowMs() + 2000);
  EXPECT_EQ(Run(), 0);
  const std::string bytes = CallerBytes();
  EXPECT_NE(bytes.find("Select ->"), std::string::npos);
  EXPECT_EQ(bytes.find("expired"), std::string::npos);
  ExpectClosingColourOnce(bytes);
  ExpectStatusRowsBlank();
  ExpectPortHandedBackOnce();
}

// A sysop of a headless board reads afterwards how calls ended: a hang-up, F9, a start-up failure.
TEST_F(DoorExitTest, HangUpsF9AndStartUpFailuresGoToTheSystemLog) {
  testsupport::SystemLogCapture log;
  SetUpRemoteCallOverAnEarlierHandler();
  machine.keyboard.PressAt(machine.clock.NowMs() + 2000, pc::scan::kF9);
  Run();
  SetUpRemoteCallOverAnEarlierHandler();
  machine.com1.HangUpAt(machine.clock.NowMs() + 2000);
  Run();
  ReelTroveMain({"node/missing.cfg"});
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"the sysop ended the call of Joe Caller (F9)", "caller Joe Caller hung up",
                                                      "cannot start: * Error- Unable to open file 'node/missing.cfg'!"}));
}

TEST_F(DoorExitTest, AStartUpFailureAfterTheCallersSpeedWasRead) {
  node.Write("node/reeltrove.cfg", "GAP\r\nnode\r\n");
  node.Write("node/DOOR.SYS", "COM1:\r\n2400\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nJoe\r\n\r\n\r\n\r\n\r\nhigh\r\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(CallerBytes(), kGrey);  // nothing but the closing colour: start-up text stays local
  EXPECT_EQ(machine.display.beeps, 2);
  EXPECT_TRUE(ScreenText(1).starts_with("\xFE ERROR: Could not read from file: NODE\\DOOR.SYS "));
  ExpectStatusRowsBlank();
}

TEST_F(DoorExitTest, AMissingConfigurationFile) {
  EXPECT_EQ(ReelTroveMain({"node/missing.cfg"}), 0);
  EXPECT_EQ(CallerBytes(), "");
  EXPECT_TRUE(ScreenText(1).starts_with("* Error- Unable to open file 'node/missing.cfg'! "));
  ExpectStatusRowsBlank();
}

TEST_F(DoorExitTest, TheEndOfTheLocalKeyboardAtTheLocalLogon) {
  node.Write("node/reeltrove.cfg", "GAP\r\nnode\r\n");
  machine.keyboard.endOfInput = true;
  EXPECT_EQ(ReelTroveMain({"node/reeltrove.cfg", "LOCAL"}), 0);
  EXPECT_TRUE(ScreenText(2).starts_with("\xFE Please enter your name: "));
  ExpectStatusRowsBlank();
}

TEST_F(DoorExitTest, ARunTimeError) {
  constexpr int kDiskReadError = 100;
  SetUpCall(true, 2400);
  std::string report;
  pc::SetErrorReport([&](const std::string& text) { report += text; });
  SetCommandLine({"node/reeltrove.cfg"});
  const int exitCode = pc::RunProgram([] {
    DoorInit();
    pc::RunError(kDiskReadError);
  });
  pc::SetErrorReport(nullptr);
  EXPECT_EQ(exitCode, kDiskReadError);
  EXPECT_EQ(report, "Runtime error 100");
  EXPECT_EQ(CallerBytes(), kGrey);
  ExpectStatusRowsBlank();
}

}  // namespace
}  // namespace reeltrove::testing
