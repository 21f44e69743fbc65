// The drop to the command interpreter on the simulated machine: the notice to the caller, the
// local screen the interpreter starts on, the handlers swapped around it, the door's directory
// and both screens put back, a directory that is gone, and the shell from inside a chat.
#include "door/caller_bytes.h"
#include "door/sysop/dos_shell.h"
#include "door/sysop/remote_menu_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "door/door_fixture.h"
#include "door/io/door_input.h"
#include "door/io/door_output.h"
#include "door/setup/door_options.h"
#include "door/sysop/door_exit.h"
#include "door/io/status_line.h"
#include "machines/sim_machine.h"
#include "pc/dos/current_directory.h"
#include "pc/dos/dos_file.h"
#include "pc/keyboard/keyboard.h"
#include "pc/program/halt.h"
#include "pc/screen/console.h"
#include "support/temp_directory.h"

namespace reeltrove::testing {
namespace {

namespace console = pc::console;
using pc::sim::CellAttr;
using pc::sim::ScreenText;

const char* const kInterpreter = "/bin/recorded-shell";


// What the interpreter found when it ran.
struct AtRun {
  std::string callerBytes;
  std::string rows[25];
  std::uint8_t firstRowAttribute = 0;
  bool systemHandlers = false;
};

// A remote call in graphics mode that has shown "Menu" in cyan at the top, in a node directory
// with COMSPEC naming a recorded interpreter.
class DosShellTest : public RemoteMenuTest {
 protected:
  DosShellTest() {
    ::setenv("COMSPEC", kInterpreter, 1);
    node.Write("sub/file", "x");
    home = pc::dos::GetCurrentDirectory();
    machine.process.onRun = [this](const pc::sim::ProgramRun&) {
      atRun.callerBytes = CallerBytes();
      for (int row = 1; row <= 25; ++row) atRun.rows[row - 1] = ScreenText(row);
      atRun.firstRowAttribute = CellAttr(1, 1);
      atRun.systemHandlers = machine.handlers.systemInForce;
      if (interpreterDoes) interpreterDoes();
      return pc::ExecOutcome{};
    };
  }
  ~DosShellTest() override { ::unsetenv("COMSPEC"); }

  // What the caller receives when the shell returns: the screen of before, cursor back in place.
  static std::string PutBack() {
    return kCyan + "\x1b[2J" + kCyan + "Menu" + kGrey + Repeat(22 * 80 + 78 - 4, ' ') + kCyan + " \b\x1b[1;5H";
  }

  void ExpectScreenOfBefore() {
    EXPECT_EQ(ScreenText(1), "Menu" + Repeat(76, ' '));
    for (int row = 2; row <= 23; ++row) ASSERT_EQ(ScreenText(row), Repeat(80, ' ')) << "row " << row;
    EXPECT_NE(ScreenText(24).find("Joe Caller"), std::string::npos);
    EXPECT_EQ(console::WhereX(), 5);
    EXPECT_EQ(console::WhereY(), 1);
    EXPECT_EQ(console::TextAttr(), 3);
  }

  testsupport::TempDirectory node;
  std::string home;
  AtRun atRun;
  std::function<void()> interpreterDoes;
};

TEST_F(DosShellTest, InterpreterRunsWithTheSystemHandlersAndTheScreensComeBack) {
  machine.keyboard.Press(pc::scan::kAltD);
  machine.keyboard.Type("Q");
  EXPECT_EQ(DoorReadKey(), 'Q');

  ASSERT_EQ(machine.process.runs.size(), 1u);
  EXPECT_EQ(machine.process.runs[0].program, kInterpreter);
  EXPECT_EQ(machine.process.runs[0].argumentText, "");
  EXPECT_TRUE(atRun.systemHandlers);
  EXPECT_EQ(machine.handlers.swaps, 2);
  EXPECT_FALSE(machine.handlers.systemInForce);

  EXPECT_EQ(atRun.callerBytes, kYellow + Line("", kYellow) + Line("Your sysop has dropped to DOS.....", kYellow));
  EXPECT_EQ(atRun.rows[0], "Type EXIT to return to the door....." + Repeat(44, ' '));
  EXPECT_EQ(atRun.firstRowAttribute, 7);
  for (int row = 2; row <= 23; ++row) ASSERT_EQ(atRun.rows[row - 1], Repeat(80, ' ')) << "row " << row;
  EXPECT_NE(atRun.rows[23].find("Joe Caller"), std::string::npos);  // the status rows stay

  EXPECT_EQ(CallerBytes(), PutBack());
  ExpectScreenOfBefore();
}

TEST_F(DosShellTest, DoorIsBackInItsOwnDirectoryAfterTheSysopMovedAway) {
  interpreterDoes = [] { ASSERT_EQ(::chdir("sub"), 0); };
  DosShell();
  EXPECT_EQ(pc::dos::GetCurrentDirectory(), home);
  ExpectScreenOfBefore();
}

TEST_F(DosShellTest, DirectoryGoneEndsTheDoorWithPathNotFound) {
  ASSERT_EQ(::chdir("sub"), 0);
  const std::string doorDirectory = pc::dos::GetCurrentDirectory();
  interpreterDoes = [&] {
    ASSERT_EQ(::chdir(home.c_str()), 0);
    std::filesystem::remove_all(doorDirectory);
  };
  std::string report;
  pc::SetErrorReport([&](const std::string& text) { report = text; });
  pc::AddExitProc(DoorExit);

  EXPECT_EQ(pc::RunProgram([] { DosShell(); }), 3);
  pc::SetErrorReport(nullptr);
  EXPECT_EQ(report, "Runtime error 3");
  EXPECT_FALSE(machine.handlers.systemInForce);
  // The exit handling ran: the status rows are blank, and the caller got nothing of the screen.
  EXPECT_EQ(ScreenText(24), Repeat(80, ' '));
  EXPECT_EQ(CallerBytes(), kGrey);
}

TEST_F(DosShellTest, InterpreterThatWillNotStartReturnsAtOnce) {
  machine.process.onRun = nullptr;
  machine.process.outcome = pc::ExecOutcome{pc::dos::error::kFileNotFound, 0};
  DosShell();
  EXPECT_EQ(machine.process.runs.size(), 1u);
  EXPECT_EQ(machine.handlers.swaps, 2);
  EXPECT_EQ(CallerBytes(), kYellow + Line("", kYellow) + Line("Your sysop has dropped to DOS.....", kYellow) + PutBack());
  ExpectScreenOfBefore();
}

TEST_F(DosShellTest, EmptyComspecRunsNothing) {
  ::setenv("COMSPEC", "", 1);
  DosShell();
  EXPECT_TRUE(machine.process.runs.empty());
  EXPECT_EQ(CallerBytes(), kYellow + Line("", kYellow) + Line("Your sysop has dropped to DOS.....", kYellow) + PutBack());
  ExpectScreenOfBefore();
}

TEST_F(DosShellTest, AltDInsideAChatReturnsToTheChat) {
  machine.keyboard.Press(pc::scan::kF10);
  machine.keyboard.Type("a");
  machine.keyboard.Press(pc::scan::kAltD);
  machine.keyboard.Type("b");
  machine.keyboard.Press(pc::scan::kF9);  // ends the door with the chat screen left
  pc::RunProgram([] { DoorReadKey(); });

  EXPECT_EQ(machine.process.runs.size(), 1u);
  EXPECT_EQ(atRun.rows[0].substr(0, 4), "Type");
  EXPECT_EQ(ScreenText(2).substr(0, 17), "Chat mode entered");
  EXPECT_EQ(ScreenText(4).substr(0, 3), "ab ");
  EXPECT_EQ(CellAttr(2, 4), 15);
  EXPECT_TRUE(CallerInfo.ChatActive);
}

TEST_F(DosShellTest, ChatAfterTheShellPutsBackItsOwnScreen) {
  machine.keyboard.Press(pc::scan::kF10);
  machine.keyboard.Type("a");
  machine.keyboard.Press(pc::scan::kAltD);
  machine.keyboard.Type("\x1bQ");
  EXPECT_EQ(DoorReadKey(), 'Q');
  ExpectScreenOfBefore();
  EXPECT_TRUE(CallerBytes().ends_with(PutBack()));
}

// With --no-shell the key does nothing: no interpreter, no notice, the caller's bytes and both
// screens the same as without the key.
TEST_F(DosShellTest, NoShellMakesAltDDoNothing) {
  ChangeDoorOptions().NoShell = true;
  machine.keyboard.Press(pc::scan::kAltD);
  machine.keyboard.Type("Q");
  EXPECT_EQ(DoorReadKey(), 'Q');
  EXPECT_TRUE(machine.process.runs.empty());
  EXPECT_EQ(machine.handlers.swaps, 0);
  const std::string withKey = CallerBytes();
  const std::string screenWithKey = ScreenText(1) + ScreenText(24) + ScreenText(25);

  machine.keyboard.Type("Q");
  EXPECT_EQ(DoorReadKey(), 'Q');
  EXPECT_EQ(CallerBytes(), withKey);
  EXPECT_EQ(ScreenText(1) + ScreenText(24) + ScreenText(25), screenWithKey);
  ExpectScreenOfBefore();
}

}  // namespace
}  // namespace reeltrove::testing
