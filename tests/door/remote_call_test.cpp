// Whole remote calls on the simulated machine: the caller's keys arrive on COM1, everything shown
// goes out on it, and a hang-up ends the call.
#include <string>

#include "call_fixture.h"
#include "door/io/serial_driver.h"

namespace reeltrove::testing {
namespace {

class RemoteCallTest : public CallTest {};

constexpr std::string_view kFarewell = "Thanx for Using ReelTrove v7.0.. Watch out for more TROVE";

TEST_F(RemoteCallTest, CallerQuitsFromTheLine) {
  SetUpCall(true, 38400);
  machine.com1.PushAt(machine.clock.NowMs() + 1000, "Q");
  EXPECT_EQ(Run(), 0);
  const std::string sent = CallerBytes();
  EXPECT_NE(sent.find("   Baud Rate -----> 38400"), std::string::npos);
  EXPECT_NE(sent.find(kFarewell), std::string::npos);
  EXPECT_EQ(machine.com1.divisor, 3);
  EXPECT_EQ(machine.com1.lineControl, 0x03);
  EXPECT_TRUE(machine.com1.dtr);   // the BBS keeps the line
  EXPECT_FALSE(machine.com1.rts);  // the port is handed back closed
}

TEST_F(RemoteCallTest, LockedSpeedProgramsThePort) {
  SetUpCall(true, 2400);
  node.Write("node/reeltrove.cfg", "GAP\r\nnode\r\n\r\n\r\n19200\r\n");
  machine.com1.Push("Q");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(machine.com1.divisor, 6);
}

TEST_F(RemoteCallTest, HangUpAtTheMenuEndsTheCallAtOnceWithoutAMessage) {
  SetUpCall(true, 38400);
  const std::int64_t hangUp = machine.clock.NowMs() + 5000;
  machine.com1.HangUpAt(hangUp);
  EXPECT_EQ(Run(), 0);
  EXPECT_LT(machine.clock.NowMs(), hangUp + 1000);  // not the inactivity limit, minutes later
  const std::string sent = CallerBytes();
  EXPECT_NE(sent.find("Select ->"), std::string::npos);  // the menu was up when the caller left
  EXPECT_EQ(sent.find("expired"), std::string::npos);
  EXPECT_EQ(sent.find(kFarewell), std::string::npos);
}

TEST_F(RemoteCallTest, CarrierAlreadyGoneEndsAtTheFirstKeyRequest) {
  SetUpCall(true, 38400);
  machine.com1.dcd = false;
  EXPECT_EQ(Run(), 0);
  const std::string sent = CallerBytes();
  EXPECT_NE(sent.find("Select ->"), std::string::npos);  // up to the first key request
  EXPECT_EQ(sent.find("expired"), std::string::npos);
  EXPECT_EQ(sent.find(kFarewell), std::string::npos);
}

TEST_F(RemoteCallTest, RemoteCallOnNoPortEndsAtTheFirstKeyRequest) {
  ResetSerialDriver();  // the port the fixture opened, forgotten
  SetUpCall(true, 2400);
  node.Write("node/DOOR.SYS", "COM5:\r\n2400\r\n8\r\n1\r\n19200\r\nY\r\nY\r\nY\r\nY\r\nJoe Caller\r\n"
                              "Springfield\r\n555-1234\r\n555-1234\r\nsecret\r\n100\r\n5\r\n01/01/93\r\n3600\r\n"
                              "60\r\nGR\r\n");
  machine.keyboard.TypeAt(machine.clock.NowMs() + 1000, "Q");
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(machine.keyboard.Empty());  // the key was never read
  EXPECT_FALSE(SerialDriver.PortOpen);
  EXPECT_EQ(CallerBytes(), "");
}

}  // namespace
}  // namespace reeltrove::testing
