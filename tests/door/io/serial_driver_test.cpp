// The serial driver against the simulated UART: what it writes to which register, the receive
// ring, and the flow control and time limit of sending.
#include <gtest/gtest.h>

#include "pc/keyboard/keyboard.h"

#include <string>
#include <vector>

#include "door/io/serial_driver.h"
#include "door/port_state.h"
#include "door/reeltrove.h"
#include "machines/sim_machine.h"
#include "pc/clock/clock.h"
#include "pc/serial/interrupts.h"
#include "pc/serial/io_ports.h"
#include "support/case_name.h"

namespace reeltrove::testing {
namespace {

using pc::PortWrite;

constexpr std::uint16_t kCom2 = 0x2F8;

class SerialDriverTest : public ::testing::Test {
 protected:
  SerialDriverTest() { ResetDoor(); }
  ~SerialDriverTest() override { ResetDoor(); }

  // Opens COM1 and forgets the writes that took.
  void OpenCom1() {
    ComOpen(1);
    machine.portWrites.clear();
  }
  std::vector<PortWrite> TakeWrites() {
    std::vector<PortWrite> writes;
    writes.swap(machine.portWrites);
    return writes;
  }
  std::string ReadAll() {
    std::string text;
    while (ComCharReady()) text += static_cast<char>(ComReadChar());
    return text;
  }

  pc::sim::SimMachine machine;
  pc::sim::SimSerialLine& line = machine.com1;
};

TEST_F(SerialDriverTest, OpenInstallsTheHandlerAndEnablesReception) {
  pc::SetIntVec(0x0C, EarlierHandler);
  const std::uint8_t maskBefore = pc::PortIn(kPicMask);
  ComOpen(1);
  EXPECT_EQ(pc::GetIntVec(0x0C), ComReceiveHandler);
  EXPECT_EQ(TakeWrites(), (std::vector<PortWrite>{
                              {kCom1 + 4, 0x0B},                                      // DTR, RTS, OUT2
                              {kCom1 + 1, 0x01},                                      // received-data interrupt
                              {kPicMask, static_cast<std::uint8_t>(maskBefore & 0xEF)},  // IRQ 4 let through
                              {kCom1 + 2, 0xC1},                                      // FIFO, trigger at 14
                          }));
  EXPECT_TRUE(line.dtr);
  EXPECT_TRUE(line.rts);
  EXPECT_TRUE(SerialDriver.PortOpen);
}

TEST_F(SerialDriverTest, Com2UsesIrq3) {
  ComOpen(2);
  EXPECT_EQ(SerialDriver.PortBase, kCom2);
  EXPECT_EQ(pc::GetIntVec(0x0B), ComReceiveHandler);
  EXPECT_EQ(pc::PortIn(kPicMask) & 0x08, 0);
  ComClose();
  EXPECT_EQ(pc::PortIn(kPicMask) & 0x08, 0x08);
}

TEST_F(SerialDriverTest, CloseLeavesDtrRaisedAndPutsTheEarlierStateBack) {
  pc::SetIntVec(0x0C, EarlierHandler);
  const std::uint8_t maskBefore = pc::PortIn(kPicMask);
  OpenCom1();
  ComClose();
  EXPECT_EQ(TakeWrites(), Com1CloseWrites(maskBefore));
  ExpectCom1HandedBack(line, EarlierHandler);
}

TEST_F(SerialDriverTest, SetupProgramsTheDivisorThenTheLine) {
  OpenCom1();
  ComSetup(38400, 8, 0, 1);
  EXPECT_EQ(TakeWrites(), (std::vector<PortWrite>{
                              {kCom1 + 3, 0x80},  // DLAB on the line control as it was
                              {kCom1 + 0, 3},
                              {kCom1 + 1, 0},
                              {kCom1 + 3, 0x00},
                              {kCom1 + 3, 0x03},  // 8N1
                          }));
  EXPECT_EQ(line.divisor, 3);
  EXPECT_EQ(line.lineControl, 0x03);
}

struct SpeedCase {
  std::int32_t speed;
  std::uint16_t divisor;
};
class ComSetSpeedTest : public SerialDriverTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(ComSetSpeedTest, DivisorIs115200DivSpeed) {
  OpenCom1();
  ComSetSpeed(GetParam().speed);
  ComSetLine(8, 0, 1);
  EXPECT_EQ(line.divisor, GetParam().divisor);
}
INSTANTIATE_TEST_SUITE_P(Speeds, ComSetSpeedTest,
                         ::testing::Values(SpeedCase{300, 384}, SpeedCase{2400, 48}, SpeedCase{9600, 12},
                                           SpeedCase{19200, 6}, SpeedCase{38400, 3}, SpeedCase{57600, 2},
                                           SpeedCase{115200, 1}, SpeedCase{14400, 8},
                                           SpeedCase{-2400, 0xFFD0}),
                         [](const ::testing::TestParamInfo<SpeedCase>& test) {
                           return "Speed" + testsupport::NumberName(test.param.speed);
                         });

TEST_F(SerialDriverTest, SpeedZeroChangesNothing) {
  OpenCom1();
  ComSetSpeed(0);
  ComSetup(0, 8, 0, 1);
  EXPECT_EQ(TakeWrites(), (std::vector<PortWrite>{{kCom1 + 3, 0x03}}));
}

struct LineCase {
  std::int16_t dataBits, parity, stopBits;
  int lineControl;  // -1: nothing written
};
// A case by its arguments: Data7ParityEvenStop1.
std::string LineCaseName(const ::testing::TestParamInfo<LineCase>& test) {
  const LineCase& c = test.param;
  const char* const parityNames[] = {"None", "Even", "Odd"};
  const std::string parity = c.parity >= 0 && c.parity <= 2 ? parityNames[c.parity] : testsupport::NumberName(c.parity);
  return "Data" + testsupport::NumberName(c.dataBits) + "Parity" + parity + "Stop" +
         testsupport::NumberName(c.stopBits);
}

class ComSetLineTest : public SerialDriverTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ComSetLineTest, WritesTheLineControlRegister) {
  OpenCom1();
  ComSetLine(GetParam().dataBits, GetParam().parity, GetParam().stopBits);
  const std::vector<PortWrite> writes = TakeWrites();
  if (GetParam().lineControl < 0) {
    EXPECT_TRUE(writes.empty());
  } else {
    EXPECT_EQ(writes, (std::vector<PortWrite>{{kCom1 + 3, static_cast<std::uint8_t>(GetParam().lineControl)}}));
  }
}
INSTANTIATE_TEST_SUITE_P(Formats, ComSetLineTest,
                         ::testing::Values(LineCase{8, 0, 1, 0x03}, LineCase{7, 1, 1, 0x1A}, LineCase{7, 2, 2, 0x0E},
                                           LineCase{5, 0, 1, 0x00}, LineCase{6, 2, 1, 0x09}, LineCase{8, 1, 2, 0x1F},
                                           LineCase{4, 0, 1, -1}, LineCase{9, 0, 1, -1}, LineCase{8, 3, 1, -1},
                                           LineCase{8, -1, 1, -1}, LineCase{8, 0, 0, -1}, LineCase{8, 0, 3, -1}),
                         LineCaseName);

TEST_F(SerialDriverTest, FifoControlValues) {
  OpenCom1();
  const std::pair<std::int16_t, std::uint8_t> cases[] = {{1, 0x01}, {4, 0x41}, {8, 0x81}, {14, 0xC1},
                                                         {0, 0x00}, {2, 0x00}, {16, 0x00}};
  for (const auto& [level, value] : cases) {
    ComSetFifo(level);
    EXPECT_EQ(TakeWrites(), (std::vector<PortWrite>{{kCom1 + 2, value}})) << "level " << level;
  }
}

TEST_F(SerialDriverTest, PortsOutsideOneToFourLeaveTheDriverClosed) {
  for (const std::int16_t port : {std::int16_t{0}, std::int16_t{5}, std::int16_t{-1}}) {
    ComOpen(port);
    ComSetup(38400, 8, 0, 1);
    ComSendString("lost");
    line.Push("x");
    line.DeliverAll();
    EXPECT_FALSE(SerialDriver.PortOpen) << port;
    EXPECT_FALSE(CarrierPresent()) << port;
    EXPECT_FALSE(ComCharReady()) << port;
    EXPECT_EQ(ComReadChar(), kNoCharacter) << port;
  }
  EXPECT_TRUE(machine.portWrites.empty());
  EXPECT_EQ(line.TakeTransmitted(), "");
}

TEST_F(SerialDriverTest, SecondOpenDoesNothing) {
  OpenCom1();
  ComOpen(2);
  EXPECT_TRUE(TakeWrites().empty());
  EXPECT_EQ(SerialDriver.PortBase, kCom1);
}

TEST_F(SerialDriverTest, CarrierFollowsDcd) {
  OpenCom1();
  EXPECT_TRUE(CarrierPresent());
  line.dcd = false;
  EXPECT_FALSE(CarrierPresent());
}

TEST_F(SerialDriverTest, EmptyRingReadsAs255AndKeepsItsIndices) {
  OpenCom1();
  EXPECT_FALSE(ComCharReady());
  EXPECT_EQ(ComReadChar(), 255);
  EXPECT_EQ(SerialDriver.RingHead, 0);
  EXPECT_EQ(SerialDriver.RingTail, 0);
}

TEST_F(SerialDriverTest, ByteDeliveredOneAtATimeRaisesTheInterrupt) {
  OpenCom1();
  line.Push("ab");
  EXPECT_TRUE(line.DeliverOne());
  EXPECT_TRUE(ComCharReady());
  EXPECT_EQ(ComReadChar(), 'a');
  EXPECT_FALSE(ComCharReady());
  EXPECT_TRUE(line.DeliverOne());
  EXPECT_EQ(ReadAll(), "b");
}

TEST_F(SerialDriverTest, Ring1023CharactersComeBackInOrderAcrossTheWrap) {
  OpenCom1();
  // Move both indices near the end of the ring first, so the 1023 wrap from slot 1023 to 0.
  line.Push(std::string(1000, '.'));
  line.DeliverAll();
  EXPECT_EQ(ReadAll().size(), 1000u);
  std::string sent;
  for (int i = 0; i < 1023; ++i) sent += static_cast<char>('A' + i % 26);
  line.Push(sent);
  line.DeliverAll();
  EXPECT_EQ(SerialDriver.RingTail, (1000 + 1023) % 1024);
  EXPECT_EQ(ReadAll(), sent);
}

TEST_F(SerialDriverTest, FullRingDropsTheNewestAndKeepsTheUnread) {
  OpenCom1();
  std::string sent(1023, 'k');
  line.Push(sent + "NEW");
  line.DeliverAll();
  EXPECT_EQ(line.Undelivered(), 0u);
  EXPECT_EQ(ReadAll(), sent);
  line.Push("after");
  line.DeliverAll();
  EXPECT_EQ(ReadAll(), "after");
}

TEST_F(SerialDriverTest, SendWritesTheTransmitRegister) {
  OpenCom1();
  ComSendString("Hi\r\n");
  EXPECT_EQ(line.TakeTransmitted(), "Hi\r\n");
}

TEST_F(SerialDriverTest, XoffPausesOutputUntilXon) {
  OpenCom1();
  line.Push("\x13");
  line.DeliverAll();
  EXPECT_TRUE(SerialDriver.OutputPaused);
  const std::int64_t start = machine.clock.NowMs();
  line.PushAt(start + 30000, "\x11");  // well past the one-second limit: a pause has none
  ComSendChar('A');
  EXPECT_GE(machine.clock.NowMs(), start + 30000);
  EXPECT_EQ(line.TakeTransmitted(), "A");
  EXPECT_FALSE(ComCharReady());  // neither XOFF nor XON is ever read
}

TEST_F(SerialDriverTest, AnyOtherCharacterLiftsThePauseAndIsRead) {
  OpenCom1();
  line.Push("\x13");
  line.DeliverAll();
  line.PushAt(machine.clock.NowMs() + 500, "y");
  ComSendChar('A');
  EXPECT_EQ(line.TakeTransmitted(), "A");
  EXPECT_EQ(ReadAll(), "y");
}

// A caller who sends XOFF and never XON does not lock the sysop out: a key at the sysop's
// keyboard lets output go on, and stays for the door to read.
TEST_F(SerialDriverTest, ASysopKeyLetsHeldOutputGoOn) {
  OpenCom1();
  line.Push("\x13");
  line.DeliverAll();
  const std::int64_t start = machine.clock.NowMs();
  machine.keyboard.PressAt(start + 2000, pc::scan::kF9);
  ComSendChar('A');
  EXPECT_EQ(machine.clock.NowMs() - start, 2000);
  EXPECT_EQ(line.TakeTransmitted(), "A");
  EXPECT_TRUE(SerialDriver.OutputPaused);  // the caller's XOFF still holds once the key is taken
  EXPECT_TRUE(pc::KeyPressed());
}

TEST_F(SerialDriverTest, PauseEndsWhenTheCarrierDrops) {
  OpenCom1();
  line.Push("\x13");
  line.DeliverAll();
  line.HangUpAt(machine.clock.NowMs() + 2000);
  ComSendChar('A');
  EXPECT_TRUE(SerialDriver.OutputPaused);
  EXPECT_EQ(line.TakeTransmitted(), "A");
}

TEST_F(SerialDriverTest, CtsLowCostsAtMost18TickChangesThenTheNextCharacterGoes) {
  OpenCom1();
  line.cts = false;
  const std::uint16_t before = pc::BiosTicks();
  ComSendChar('A');
  const int waited = static_cast<std::uint16_t>(pc::BiosTicks() - before);
  EXPECT_LE(waited, 18);
  EXPECT_GE(waited, 17);
  EXPECT_EQ(line.TakeTransmitted(), "");
  line.cts = true;
  ComSendChar('B');
  EXPECT_EQ(line.TakeTransmitted(), "B");
}

TEST_F(SerialDriverTest, StuckTransmitterCostsTheSameBudget) {
  OpenCom1();
  line.transmitterReady = false;
  const std::uint16_t before = pc::BiosTicks();
  ComSendString("AB");
  const int waited = static_cast<std::uint16_t>(pc::BiosTicks() - before);
  EXPECT_LE(waited, 2 * 18);
  EXPECT_GE(waited, 2 * 17);
  EXPECT_EQ(line.TakeTransmitted(), "");
}

// A caller's XOFF while the door waits for room on a line whose every rest lasts a quarter of a
// second: the hold, however long, is not charged to the character, at any point of a rest it comes.
TEST_F(SerialDriverTest, XoffDuringLongRestsForRoomCostsTheCharacterNothing) {
  for (const std::int64_t xoffAfterMs : {0, 100, 600}) {
    for (const std::int64_t holdMs : {50, 2000, 30000}) {
      SCOPED_TRACE(::testing::Message() << "XOFF after " << xoffAfterMs << " ms, held " << holdMs << " ms");
      OpenCom1();
      line.roomWaitMs = 250;
      line.transmitterReady = false;
      const std::int64_t start = machine.clock.NowMs();
      line.PushAt(start + xoffAfterMs, "\x13");
      line.PushAt(start + xoffAfterMs + holdMs, "\x11");
      machine.clock.afterRest = [this, start, xoffAfterMs, holdMs] {
        line.DeliverAll();
        // The line has room a quarter of a second after the hold: well inside the second the
        // character may take, counted without the hold.
        if (machine.clock.NowMs() >= start + xoffAfterMs + holdMs + 250) line.transmitterReady = true;
      };
      ComSendChar('A');
      EXPECT_EQ(line.TakeTransmitted(), "A");
      ComClose();
      ResetSerialDriver();
    }
  }
}

// A sysop's key lets held output go on; should the line still have no room (the caller reads
// nothing), the character costs its second as on any stalled line, and the door goes on to read
// the key.
TEST_F(SerialDriverTest, OutputASysopKeyLetsGoOnAStalledLineIsCharged) {
  OpenCom1();
  line.roomWaitMs = 250;
  line.transmitterReady = false;
  line.Push("\x13");
  line.DeliverAll();
  machine.keyboard.Press(pc::scan::kF9);
  const std::int64_t start = machine.clock.NowMs();
  ComSendChar('A');
  EXPECT_LE(machine.clock.NowMs() - start, 1250);
  EXPECT_EQ(line.TakeTransmitted(), "");
  EXPECT_TRUE(pc::KeyPressed());
}

TEST_F(SerialDriverTest, NoHandlerRunsAfterClose) {
  OpenCom1();
  ComClose();
  line.Push("late");
  line.DeliverAll();
  EXPECT_FALSE(ComCharReady());
}

}  // namespace
}  // namespace reeltrove::testing
