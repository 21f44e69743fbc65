// A whole local call on the simulated machine: opening screen, menu, farewell.
#include "door/door_fixture.h"
#include "platform/sim/sim_machine.h"

namespace reeltrove::testing {
namespace {

using DoorCallTest = DoorTest;

TEST_F(DoorCallTest, QuitEndsWithFarewellAndExitCodeZero) {
  machine.keyboard.Type("Q");
  EXPECT_EQ(ReelTroveMain({}), 0);
  bool farewell = false;
  for (int row = 1; row <= 23; ++row) {
    if (pc::sim::ScreenText(row).starts_with("Thanx for Using ReelTrove v7.0.. Watch out for more TROVE")) farewell = true;
  }
  EXPECT_TRUE(farewell);
}

}  // namespace
}  // namespace reeltrove::testing
