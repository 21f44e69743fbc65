// Whole remote calls on the simulated machine: the caller's keys arrive on COM1, everything shown
// goes out on it, and a hang-up ends the call.
#include <string>

#include "door/io/door_input.h"
#include "door/io/serial_driver.h"
#include "door_fixture.h"

namespace reeltrove::testing {
namespace {

class RemoteCallTest : public DoorTest {
 protected:
  // A key request outside a whole call, the call begun now.
  void OpenForKeyRequest() {
    MakeRemoteCall();
    CallerInfo.StartHour = 12;  // the machine's clock starts at noon
  }
};

constexpr std::string_view kFarewell = "Thanx for Using ReelTrove v7.0.. Watch out for more TROVE";

TEST_F(RemoteCallTest, CallerQuitsFromTheLine) {
  MakeRemoteCall();
  machine.com1.PushAt(machine.clock.NowMs() + 1000, "Q");
  EXPECT_EQ(ReelTroveMain({}), 0);
  const std::string sent = CallerBytes();
  EXPECT_NE(sent.find("   Baud Rate -----> 38400"), std::string::npos);
  EXPECT_NE(sent.find(kFarewell), std::string::npos);
  EXPECT_EQ(machine.com1.divisor, 3);
  EXPECT_EQ(machine.com1.lineControl, 0x03);
  EXPECT_TRUE(machine.com1.dtr);   // the BBS keeps the line
  EXPECT_FALSE(machine.com1.rts);  // the port is handed back closed
}

TEST_F(RemoteCallTest, LockedSpeedProgramsThePort) {
  MakeRemoteCall(2400);
  CallerInfo.LockedSpeed = 19200;
  machine.com1.Push("Q");
  EXPECT_EQ(ReelTroveMain({}), 0);
  EXPECT_EQ(machine.com1.divisor, 6);
}

TEST_F(RemoteCallTest, HangUpAtTheMenuEndsTheCallAtOnceWithoutAMessage) {
  MakeRemoteCall();
  const std::int64_t hangUp = machine.clock.NowMs() + 5000;
  machine.com1.HangUpAt(hangUp);
  EXPECT_EQ(ReelTroveMain({}), 0);
  EXPECT_LT(machine.clock.NowMs(), hangUp + 1000);  // not the inactivity limit, minutes later
  const std::string sent = CallerBytes();
  EXPECT_EQ(sent.find("expired"), std::string::npos);
  EXPECT_EQ(sent.find(kFarewell), std::string::npos);
}

TEST_F(RemoteCallTest, CarrierAlreadyGoneEndsAtTheFirstKeyRequest) {
  MakeRemoteCall();
  machine.com1.dcd = false;
  EXPECT_EQ(ReelTroveMain({}), 0);
  EXPECT_EQ(CallerBytes().find("expired"), std::string::npos);
}

TEST_F(RemoteCallTest, RemoteCallOnNoPortEndsAtTheFirstKeyRequest) {
  ResetSerialDriver();  // the port the fixture opened, forgotten
  CallerInfo.BaudRate = 2400;
  CallerInfo.ComPort = 0;
  machine.keyboard.TypeAt(machine.clock.NowMs() + 1000, "Q");
  EXPECT_EQ(ReelTroveMain({}), 0);
  EXPECT_FALSE(machine.keyboard.Empty());  // the key was never read
  EXPECT_EQ(CallerBytes(), "");
}

TEST_F(RemoteCallTest, LocalKeyBeforeModemCharacter) {
  OpenForKeyRequest();
  machine.keyboard.Type("L");
  machine.com1.Push("M");
  machine.com1.DeliverAll();
  EXPECT_EQ(DoorReadKey(), 'L');
  EXPECT_EQ(DoorReadKey(), 'M');
}

TEST_F(RemoteCallTest, NulFromTheModemIsACharacter) {
  OpenForKeyRequest();
  machine.com1.Push(std::string(1, '\0'));
  EXPECT_EQ(DoorReadKey(), 0);
}

}  // namespace
}  // namespace reeltrove::testing
