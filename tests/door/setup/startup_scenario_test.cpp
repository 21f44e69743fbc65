// The door started as a BBS starts it for each node: one configuration file per node naming that
// node's drop-file directory, every node sharing the door's working directory. The drop files are
// written from the BBSes' own descriptions of their formats; the caller's details must reach the
// status rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "door/reeltrove.h"
#include "door/setup/door_init.h"
#include "door/setup/setup_fixture.h"
#include "pc/keyboard/keyboard.h"
#include "pc/serial/sim_serial_line.h"

namespace reeltrove::testing {
namespace {

using pc::sim::ScreenText;

// An 80-column row with texts placed at 1-based columns.
std::string Row(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string row(80, ' ');
  for (const auto& [column, text] : pieces) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

class StartupScenarioTest : public SetupTest {
 protected:
  // The BBS's tree beside the door's directory, with the nodes' drop files as the BBS left them.
  StartupScenarioTest() : bbs(dir.Path() / "bbs") {
    const char* data = std::getenv("REELTROVE_TEST_DATA");
    EXPECT_NE(data, nullptr);
    if (data != nullptr) {
      std::filesystem::copy(std::filesystem::path(data) / "startup_scenario_test", bbs,
                            std::filesystem::copy_options::recursive);
    }
    std::filesystem::create_directories(dir.Path() / "door");
    std::filesystem::current_path(dir.Path() / "door");  // the door's working directory
  }

  // Writes a node's configuration file and returns its path, as the BBS passes it.
  std::string NodeConfig(const std::string& node, const std::string& bytes) {
    const std::filesystem::path path = bbs / node / "reeltrove.cfg";
    dir.Write(std::filesystem::relative(path, dir.Path()).string(), bytes);
    return path.string();
  }

  // Runs the start-up and keeps the status rows it drew.
  void StartUp(const std::string& config) {
    SetCommandLine({config});
    RunStep([this] {
      DoorInit();
      row24 = ScreenText(24);
      row25 = ScreenText(25);
    });
  }

  std::filesystem::path bbs;
  std::string row24, row25;
};

TEST_F(StartupScenarioTest, AGapNodesCallerReachesTheStatusRows) {
  const std::string config = NodeConfig("node1", "GAP\r\n" + (bbs / "node1").string() + "\r\nnode 1\r\n\r\n38400\r\n");
  StartUp(config);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(row24, Row({{2, "Grace Hopper "}, {66, "Time On  :   0"}}));
  EXPECT_EQ(row25, Row({{2, "Security Level: 80"}, {33, "[HOME] For Help"}, {52, "(2400)"}, {66, "Time Left : 90"}}));
  EXPECT_EQ(CallerInfo.FirstName, "Grace");
  EXPECT_EQ(CallerInfo.UserLocation, "Arlington, VA");
  EXPECT_EQ(CallerInfo.UserPhone, "703 555-0142");
  EXPECT_EQ(CallerInfo.ComPort, 1);
  EXPECT_EQ(CallerInfo.LockedSpeed, 38400);
  EXPECT_EQ(CallerInfo.ConfigLine3, "node 1");
  EXPECT_EQ(ScreenText(1), std::string(80, ' '));  // the notice of the locked speed was cleared away
}

TEST_F(StartupScenarioTest, EachNodeReadsItsOwnDropFile) {
  pc::sim::SimSerialLine com2(machine.serial, 2, machine.clock);  // node 2's caller is on COM2
  const std::string node1 = NodeConfig("node1", "GAP\r\n" + (bbs / "node1").string() + "\r\n");
  const std::string node2 = NodeConfig("node2", "rbbs\r\n" + (bbs / "NODE2").string() + "\\\r\n");
  StartUp(node2);
  EXPECT_EQ(row24, Row({{2, "ALAN TURING "}, {66, "Time On  :   0"}}));
  EXPECT_EQ(row25, Row({{2, "Security Level: 30"}, {33, "[HOME] For Help"}, {52, "(9600)"}, {66, "Time Left : 25"}}));
  FreshProgram();
  StartUp(node1);
  EXPECT_TRUE(row24.starts_with(" Grace Hopper "));
}

TEST_F(StartupScenarioTest, AWholeCallEndsWithExitCodeZero) {
  const std::string config = NodeConfig("node1", "GAP\r\n" + (bbs / "node1").string() + "\r\n");
  machine.keyboard.Type("Q");
  EXPECT_EQ(ReelTroveMain({config}), 0);
  EXPECT_TRUE(CallerBytes().find("   Baud Rate -----> 2400") != std::string::npos);
}

}  // namespace
}  // namespace reeltrove::testing
