#pragma once
// Start-up steps run as a program on the simulated machine, in a fresh temporary directory, with
// the local screen, its beeps and the log lines at hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "door/caller_info.h"
#include "door/door_fixture.h"
#include "door/setup/door_config.h"
#include "door/setup/door_init.h"
#include "machines/sim_machine.h"
#include "pc/log/log_report.h"
#include "pc/machine/machine.h"
#include "pc/program/halt.h"
#include "support/temp_directory.h"

namespace reeltrove::testing {

// Lines joined with CR LF, each one ended.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// A display nobody sees (a node without a terminal) that still counts its beeps.
class UnseenDisplay : public pc::sim::SimDisplay {
 public:
  bool Headless() const override { return true; }
};

class SetupTest : public DoorTest {
 protected:
  SetupTest() {
    pc::SetLogReport([this](std::string_view text) { log += std::string(text) + "\n"; });
  }
  ~SetupTest() override { pc::SetLogReport(nullptr); }

  // Runs a step as the program's body; true when it returned, false when it ended the program.
  bool RunStep(const std::function<void()>& step) {
    bool returned = false;
    exitCode = pc::RunProgram([&] {
      step();
      returned = true;
    });
    return returned;
  }

  // Runs the configuration reader with a command line.
  bool RunConfig(std::vector<std::string> parameters) {
    SetCommandLine(std::move(parameters));
    return RunStep(ReadDoorConfig);
  }

  // Runs a drop-file reader on the drop-file directory given (with its backslash).
  bool RunReader(void (*reader)(), const std::string& dropFilePath = "node\\") {
    CallerInfo.DropFilePath = dropFilePath;
    return RunStep(reader);
  }

  // A fresh program on a blank screen, for the next case of a loop.
  void FreshProgram() {
    ResetDoor();
    machine.display.beeps = 0;
    log.clear();
  }

  // Makes the local screen one that nobody sees, as on a node without a terminal.
  void Unseen() { pc::InstallMachine(pc::Machine{&unseen, &machine.keyboard, &machine.clock}); }
  int Beeps() const { return machine.display.beeps + unseen.beeps; }

  // What the local screen shows from a row on, rows joined, with the blanks after it dropped.
  static std::string Shown(int fromRow = 1, int rows = 3) {
    std::string text;
    for (int row = fromRow; row < fromRow + rows; ++row) text += pc::sim::ScreenText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // The failure's message stands at the top of the screen after two beeps, alone.
  void ExpectFailure(const std::string& message) {
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(Beeps(), 2);
    EXPECT_EQ(Shown(), message.substr(0, message.find_last_not_of(' ') + 1));
  }

  UnseenDisplay unseen;
  testsupport::TempDirectory dir;
  std::string log;
  int exitCode = -1;
};

}  // namespace reeltrove::testing
