// Key requests and the limits of a call, in virtual time: inactivity, the allowance, midnight and
// the sysop's keys.
#include "door/io/door_input.h"

#include <gtest/gtest.h>

#include "door/call_fixture.h"
#include "platform/keyboard.h"
#include "platform/sim/sim_machine.h"

namespace reeltrove::testing {
namespace {

using pc::sim::CellAttr;
using pc::sim::ScreenText;

constexpr std::int64_t kSecond = 1000;

class LimitTest : public CallTest {
 protected:
  // Runs a local call and returns how long it lasted in virtual seconds.
  std::int64_t RunLocalCall(std::int16_t minutes = 60) {
    SetUpCall(true, 0, minutes);
    start = machine.clock.NowMs();
    exitCode = Run();
    return (machine.clock.NowMs() - start) / kSecond;
  }
  // The row where the call's closing message stands (the menu prompt is on row 19).
  std::string MessageRow() { return ScreenText(20); }

  std::int64_t start = 0;
  int exitCode = -1;
};

TEST_F(LimitTest, ThreeIdlePeriodsEndTheCall) {
  const std::int64_t lasted = RunLocalCall();
  EXPECT_EQ(exitCode, 0);
  EXPECT_GE(lasted, 3 * 61 + 1);
  EXPECT_LE(lasted, 3 * 61 + 2);
  EXPECT_TRUE(MessageRow().starts_with("Keyboard input time has expired!"));
  EXPECT_EQ(CellAttr(1, 20), 14);
  EXPECT_EQ(machine.clock.delays, (std::vector<std::uint32_t>{1000}));
}

TEST_F(LimitTest, AKeyStartsTheIdleCountAfresh) {
  machine.keyboard.TypeAt(machine.clock.NowMs() + 130 * kSecond, "x");
  const std::int64_t lasted = RunLocalCall();
  EXPECT_GE(lasted, 130 + 1 + 3 * 61);
  EXPECT_TRUE(MessageRow().starts_with("Keyboard input time has expired!"));
}

TEST_F(LimitTest, UsedUpAllowanceEndsTheCall) {
  const std::int64_t lasted = RunLocalCall(2);
  EXPECT_EQ(exitCode, 0);
  EXPECT_GE(lasted, 120);
  EXPECT_LE(lasted, 122);
  EXPECT_TRUE(MessageRow().starts_with("Sorry, your time has expired!"));
  EXPECT_EQ(CellAttr(1, 20), 14);
}

TEST_F(LimitTest, IdleLimitHoldsAcrossMidnight) {
  machine.clock.Set(23, 59, 0);
  const std::int64_t lasted = RunLocalCall();
  EXPECT_LE(lasted, 3 * 61 + 2);
  EXPECT_TRUE(MessageRow().starts_with("Keyboard input time has expired!"));
}

TEST_F(LimitTest, TakingTimeBelowZeroEndsTheCallAtTheNextPass) {
  machine.keyboard.Press(pc::scan::kF6);
  const std::int64_t lasted = RunLocalCall(3);
  EXPECT_LE(lasted, 2);
  EXPECT_EQ(CallerInfo.MinutesLeft, -2);
  EXPECT_TRUE(MessageRow().starts_with("Sorry, your time has expired!"));
}

TEST_F(LimitTest, GivingTimeKeepsTheCallGoing) {
  machine.keyboard.Press(pc::scan::kF7);
  const std::int64_t lasted = RunLocalCall(2);
  EXPECT_EQ(CallerInfo.MinutesLeft, 7);
  EXPECT_TRUE(MessageRow().starts_with("Keyboard input time has expired!"));
  EXPECT_GE(lasted, 3 * 61);
}

TEST_F(LimitTest, F9EndsTheCallAtOnceWithoutAMessage) {
  machine.keyboard.Press(pc::scan::kF9);
  const std::int64_t lasted = RunLocalCall();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(lasted, 0);
  EXPECT_TRUE(machine.clock.delays.empty());
  EXPECT_EQ(MessageRow(), std::string(80, ' '));
}

TEST_F(LimitTest, UnassignedExtendedKeysAreDropped) {
  machine.keyboard.Press(pc::scan::kF1);
  machine.keyboard.Press(pc::scan::kPageDown);
  machine.keyboard.Type("Q");
  RunLocalCall();
  EXPECT_TRUE(machine.clock.delays == std::vector<std::uint32_t>{1000});
  EXPECT_TRUE(ScreenText(21).starts_with("Thanx for Using"));
}

TEST_F(DoorTest, MinutesUsedCountsAcrossMidnight) {
  CallerInfo.StartHour = 23;
  CallerInfo.StartMinute = 59;
  CallerInfo.StartSecond = 30;
  machine.clock.Set(0, 0, 40);
  EXPECT_EQ(MinutesUsed(), 1);
  EXPECT_EQ(MinutesRemaining(), 59);
  EXPECT_EQ(SecondsSince(23 * 3600 + 59 * 60 + 50), 50);
}

TEST_F(DoorTest, LocalKeysComeBackUnchanged) {
  CallerInfo.StartHour = 12;  // the call began now
  machine.keyboard.Type("\r\b\x1b" "a");
  EXPECT_EQ(LocalReadKey(), '\r');
  EXPECT_EQ(LocalReadKey(), '\b');
  EXPECT_EQ(LocalReadKey(), 0x1b);
  EXPECT_EQ(DoorReadKey(), 'a');
}

}  // namespace
}  // namespace reeltrove::testing
