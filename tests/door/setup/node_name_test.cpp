// The name the door's node goes by on the host's board of running doors, and the details it gives.
#include "door/setup/node_name.h"

#include <gtest/gtest.h>

#include "door/caller_info.h"
#include "door/door_fixture.h"
#include "door/setup/door_options.h"
#include "door/setup/node_number.h"
#include "host/watch/node_board.h"
#include "pc/machine/machine.h"

namespace reeltrove {
namespace {

// Checks which source names the door's node and what a node board receives when the door announces
// itself. Each row sets the three sources and calls NodeName: a non-zero drop-file number wins,
// then a non-empty command-line name, then the last part of the drop-file directory. The second
// test hands the machine a board that stores the name and a callback, changes the call, and then
// runs the callback.
class NodeNameTest : public testing::DoorTest {};

TEST_F(NodeNameTest, DropFileThenCommandLineThenDropDirectory) {
  struct Case {
    const char* name;
    int dropFileNumber;
    const char* commandLineName;
    const char* dropFilePath;
    const char* expected;
  };
  const Case cases[] = {
      {"the drop file's node first", 7, "3", "/bbs/node1\\", "7"},
      {"then the command line's", 0, "3", "/bbs/node1\\", "3"},
      {"then the drop-file directory's last component", 0, "", "/bbs/node1\\", "node1"},
      {"in DOS form", 0, "", "C:\\PCB\\NODE2\\", "NODE2"},
      {"a drive alone", 0, "", "C:", ""},
      {"none at all", 0, "", "", ""},
  };
  for (const Case& test : cases) {
    SetNodeNumber(test.dropFileNumber);
    ChangeDoorOptions().Node = test.commandLineName;
    CallerInfo.DropFilePath = test.dropFilePath;
    EXPECT_EQ(NodeName(), test.expected) << test.name;
  }
}

// A board that keeps what the door announced.
class RecordingBoard : public pc::NodeBoard {
 public:
  // The callback is stored without being run, so the test decides when the details are taken.
  void Announce(std::string_view name, std::function<pc::NodeDetails()> describe) override {
    announced = name;
    describer = std::move(describe);
  }
  std::string announced;
  std::function<pc::NodeDetails()> describer;
};

TEST_F(NodeNameTest, TheBoardGetsTheNameAndTheCallAsItIsWhenAsked) {
  RecordingBoard board;
  pc::TheMachine().nodes = &board;
  CallerInfo.DropFilePath = "/bbs/node4\\";
  CallerInfo.UserName = "Ann Lee";
  CallerInfo.BaudRate = 38400;
  CallerInfo.MinutesLeft = 90;
  CallerInfo.StartHour = 12;  // the simulated clock's noon
  AnnounceDoorNode();
  EXPECT_EQ(board.announced, "node4");
  ASSERT_TRUE(board.describer);
  // Three minutes in milliseconds, passed after the announcement: minutes on become 3 and the 90
  // left become 87, which details captured at the announcement would not show.
  machine.clock.Advance(3 * 60 * 1000);
  CallerInfo.ChatActive = true;
  const pc::NodeDetails details = board.describer();
  EXPECT_EQ(details.caller, "Ann Lee");
  EXPECT_EQ(details.speed, 38400);
  EXPECT_EQ(details.minutesOn, 3);
  EXPECT_EQ(details.minutesLeft, 87);
  EXPECT_TRUE(details.chat);
  // The board lives on this test's stack, so the machine must let go of it before it is destroyed.
  pc::TheMachine().nodes = nullptr;
}

}  // namespace
}  // namespace reeltrove
