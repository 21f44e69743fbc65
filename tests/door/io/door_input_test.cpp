// Key requests and the limits of a call, in virtual time: inactivity, the allowance, midnight and
// the sysop's keys; on a remote call, the two sides' order, the bytes the modem gives and the
// carrier.
#include "door/io/door_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "door/call_fixture.h"
#include "machines/sim_machine.h"
#include "pc/keyboard/keyboard.h"
#include "pc/program/halt.h"
#include "support/case_name.h"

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

TEST_F(DoorTest, LocalKeysComeBackUnchanged) {
  CallerInfo.StartHour = 12;  // the call began now
  machine.keyboard.Type("\r\b\x1b" "a");
  EXPECT_EQ(LocalReadKey(), '\r');
  EXPECT_EQ(LocalReadKey(), '\b');
  EXPECT_EQ(LocalReadKey(), 0x1b);
  EXPECT_EQ(DoorReadKey(), 'a');
}

// A key request with nothing to read rests until the first second at which a limit counted in
// whole seconds may run out or the minutes of the call change: the call's next minute (the
// allowance), or the end of the inactivity period, whichever comes first. A caller's line whose
// carrier shows only when looked at (a modem's DCD) is looked at every second. The rest asked for
// ends at the start of that second, 250 ms into the one it begins in here.
struct IdleRestCase {
  const char* name;
  bool remote;
  bool lineTellsOfCarrierLoss;
  std::int64_t callBeganSecondsAgo;
  std::uint32_t firstRestMs;
};

class IdleRestTest : public DoorTest, public ::testing::WithParamInterface<IdleRestCase> {};

TEST_P(IdleRestTest, RestsUntilTheNextSecondThatCanChangeAnything) {
  const IdleRestCase& test = GetParam();
  if (test.remote) MakeRemoteCall();
  machine.com1.tellsOfCarrierLoss = test.lineTellsOfCarrierLoss;
  CallerInfo.StartHour = 12;  // the machine's clock starts at noon
  machine.clock.Advance(test.callBeganSecondsAgo * kSecond + 250);
  machine.keyboard.TypeAt(machine.clock.NowMs() + 1000, "k");
  EXPECT_EQ(DoorReadKey(), 'k');
  ASSERT_GE(machine.clock.restLimits.size(), 2u);
  EXPECT_EQ(machine.clock.restLimits[0], test.firstRestMs);
  EXPECT_EQ(machine.clock.restLimits[1], test.firstRestMs - 100);  // the simulated rest lasted 100 ms
}

INSTANTIATE_TEST_SUITE_P(
    Calls, IdleRestTest,
    ::testing::Values(IdleRestCase{"LocalCallJustBegun", false, false, 0, 59750},
                      IdleRestCase{"LocalCallHalfAMinuteOld", false, false, 30, 29750},
                      IdleRestCase{"LocalCallOneSecondBeforeItsMinute", false, false, 59, 750},
                      IdleRestCase{"LineThatTellsOfItsCarriersLoss", true, true, 0, 59750},
                      IdleRestCase{"ModemsCarrierLookedAtEverySecond", true, false, 0, 750},
                      IdleRestCase{"ModemsCarrierLateInTheMinute", true, false, 30, 750}),
    [](const ::testing::TestParamInfo<IdleRestCase>& test) { return std::string(test.param.name); });

// Past the call's minute, the rest lasts until the inactivity period's end when that comes first:
// the period began with the request, half a minute into the call.
TEST_F(DoorTest, AfterTheCallsMinuteAnIdleKeyRequestRestsUntilTheInactivityPeriodsEnd) {
  CallerInfo.StartHour = 12;
  machine.clock.Advance(30 * kSecond + 250);
  machine.keyboard.TypeAt(machine.clock.NowMs() + 31 * kSecond, "k");
  EXPECT_EQ(DoorReadKey(), 'k');
  const std::vector<std::uint32_t>& limits = machine.clock.restLimits;
  const auto pastTheMinute = std::adjacent_find(limits.begin(), limits.end(), std::less<>());
  ASSERT_NE(pastTheMinute, limits.end());
  EXPECT_EQ(*pastTheMinute, 50u) << "the last rest before 12:01:00";
  EXPECT_EQ(*(pastTheMinute + 1), 31 * kSecond - 50) << "12:01:00.05 to the period's end at 12:01:31";
}

// A key request on a remote call that began now, with no exit handling registered, so that the
// bytes the caller gets are the request's own.
class RemoteKeyRequestTest : public DoorTest {
 protected:
  RemoteKeyRequestTest() {
    MakeRemoteCall();
    CallerInfo.StartHour = 12;  // the machine's clock starts at noon
  }
  // Runs one key request as a program; its exit code, or -1 when it returned a key.
  int EndOfKeyRequest() {
    return pc::RunProgram([] {
      DoorReadKey();
      pc::Halt(-1);
    });
  }
};

TEST_F(RemoteKeyRequestTest, LocalKeyBeforeModemCharacter) {
  machine.keyboard.Type("L");
  machine.com1.Push("M");
  machine.com1.DeliverAll();
  EXPECT_EQ(DoorReadKey(), 'L');
  EXPECT_EQ(DoorReadKey(), 'M');
}

TEST_F(RemoteKeyRequestTest, EveryByteButXonAndXoffComesBackAsReceived) {
  machine.com1.Push(std::string("\0\x11\x13\x7f\xff\r", 6));  // NUL, XON, XOFF, DEL, 255, CR
  for (const int expected : {0x00, 0x7f, 0xff, 0x0d}) EXPECT_EQ(DoorReadKey(), expected);
  EXPECT_FALSE(ComCharReady());
}

TEST_F(RemoteKeyRequestTest, CarrierGoneBeforeTheRequestEndsItAtOnceWithoutAMessage) {
  machine.com1.dcd = false;
  machine.keyboard.Type("L");
  const std::int64_t start = machine.clock.NowMs();
  EXPECT_EQ(EndOfKeyRequest(), 0);
  EXPECT_EQ(machine.clock.NowMs(), start);
  EXPECT_FALSE(machine.keyboard.Empty());  // the waiting key was never taken
  EXPECT_EQ(CallerBytes(), "");
  EXPECT_TRUE(machine.clock.delays.empty());
}

// A hang-up while the request waits ends it at the next wait pass, however far the wait has gone:
// not by the inactivity limit minutes later, and without its message.
class CarrierLostWhileWaitingTest : public RemoteKeyRequestTest,
                                    public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(CarrierLostWhileWaitingTest, EndsTheCallAtOnceWithoutAMessage) {
  const std::int64_t hangUp = machine.clock.NowMs() + GetParam();
  machine.com1.HangUpAt(hangUp);
  EXPECT_EQ(EndOfKeyRequest(), 0);
  EXPECT_GE(machine.clock.NowMs(), hangUp);
  EXPECT_LE(machine.clock.NowMs(), hangUp + machine.clock.restStepMs);
  EXPECT_EQ(CallerBytes(), "");
  EXPECT_TRUE(machine.clock.delays.empty());
}

// Within the first period, just after a period ran out, and with two periods gone, when the
// third would end the call by the limit.
INSTANTIATE_TEST_SUITE_P(WaitedMs, CarrierLostWhileWaitingTest,
                         ::testing::Values(100, 30 * kSecond, 61 * kSecond + 100, 150 * kSecond),
                         [](const ::testing::TestParamInfo<std::int64_t>& test) {
                           return "HangUpAfter" + std::to_string(test.param) + "Ms";
                         });

}  // namespace
}  // namespace reeltrove::testing
