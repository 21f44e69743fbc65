// The call's clock: minutes used and left, and seconds since a reading, across midnight.
#include "door/call_time.h"

#include <gtest/gtest.h>

#include "door/caller_info.h"
#include "door/door_fixture.h"

namespace reeltrove::testing {
namespace {

TEST_F(DoorTest, MinutesUsedCountsAcrossMidnight) {
  CallerInfo.StartHour = 23;
  CallerInfo.StartMinute = 59;
  CallerInfo.StartSecond = 30;
  machine.clock.Set(0, 0, 40);
  EXPECT_EQ(MinutesUsed(), 1);
  EXPECT_EQ(MinutesRemaining(), 59);
  EXPECT_EQ(SecondsSince(23 * 3600 + 59 * 60 + 50), 50);
}

}  // namespace
}  // namespace reeltrove::testing
