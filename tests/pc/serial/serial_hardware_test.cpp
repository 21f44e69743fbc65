// The UART, 8259 and vector models on the port bus, seen the way a driver sees them: registers,
// the FIFO, and when a received byte's interrupt gets through to the handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machines/sim_machine.h"
#include "pc/serial/interrupts.h"
#include "pc/serial/io_ports.h"

namespace pc::testing {
namespace {

constexpr std::uint16_t kBase = 0x3F8;
constexpr std::uint16_t kPicCommand = 0x20;
constexpr std::uint16_t kPicMask = 0x21;
constexpr std::uint8_t kIrq4Vector = 0x0C;

int handlerRuns = 0;
bool acknowledge = true;
std::string drained;

// A handler that counts its runs, drains the UART and (unless told not to) ends the interrupt.
void CountingHandler() {
  ++handlerRuns;
  while (PortIn(kBase + 5) & 0x01) drained += static_cast<char>(PortIn(kBase));
  if (acknowledge) PortOut(kPicCommand, 0x20);
}

class SerialHardwareTest : public ::testing::Test {
 protected:
  SerialHardwareTest() {
    handlerRuns = 0;
    acknowledge = true;
    drained.clear();
    line.deliverOnRest = false;
    SetIntVec(kIrq4Vector, CountingHandler);
  }
  // Received-data interrupt on, OUT2 on, IRQ 4 let through.
  void EnableReceiveInterrupt() {
    PortOut(kBase + 1, 0x01);
    PortOut(kBase + 4, 0x08);
    PortOut(kPicMask, PortIn(kPicMask) & 0xEF);
  }

  sim::SimMachine machine;
  sim::SimSerialLine& line = machine.com1;
};

TEST_F(SerialHardwareTest, UnmappedPortsFloat) {
  EXPECT_EQ(PortIn(0x300), 0xFF);
  EXPECT_EQ(PortIn(0x3F8 + 8), 0xFF);
}

TEST_F(SerialHardwareTest, DivisorLatchSharesOffsetsZeroAndOneWithDlab) {
  PortOut(kBase + 1, 0x05);
  PortOut(kBase + 3, 0x80);
  PortOut(kBase + 0, 0x0C);
  PortOut(kBase + 1, 0x00);
  EXPECT_EQ(PortIn(kBase + 0), 0x0C);
  EXPECT_EQ(line.settingsApplied, 0);  // nothing reaches the line while DLAB is set
  PortOut(kBase + 3, 0x1B);
  EXPECT_EQ(PortIn(kBase + 1), 0x05);  // the interrupt enable register again
  EXPECT_EQ(line.divisor, 12);
  EXPECT_EQ(line.lineControl, 0x1B);
  EXPECT_EQ(line.TakeTransmitted(), "");  // the divisor bytes were not sent
}

// REP OUTSB to a port is each byte written to it in turn: the transmitter takes the run (the port
// log shows every byte), the divisor latch and the scratch register keep the last.
TEST_F(SerialHardwareTest, AStringOutputIsAWriteOfEachByteInTurn) {
  const std::uint8_t text[] = {'H', 'i', '!'};
  machine.portWrites.clear();
  PortOutString(kBase, text);
  EXPECT_EQ(line.TakeTransmitted(), "Hi!");
  EXPECT_EQ(machine.portWrites, (std::vector<PortWrite>{{kBase, 'H'}, {kBase, 'i'}, {kBase, '!'}}));
  PortOutString(kBase + 7, text);
  EXPECT_EQ(PortIn(kBase + 7), '!');
  PortOut(kBase + 3, 0x80);
  PortOutString(kBase, text);
  EXPECT_EQ(PortIn(kBase), '!');
  EXPECT_EQ(line.TakeTransmitted(), "");
}

TEST_F(SerialHardwareTest, ScratchRegisterKeepsItsValue) {
  PortOut(kBase + 7, 0x5A);
  EXPECT_EQ(PortIn(kBase + 7), 0x5A);
}

TEST_F(SerialHardwareTest, ModemControlDrivesDtrAndRts) {
  PortOut(kBase + 4, 0x03);
  EXPECT_TRUE(line.dtr);
  EXPECT_TRUE(line.rts);
  PortOut(kBase + 4, 0x01);
  EXPECT_TRUE(line.dtr);
  EXPECT_FALSE(line.rts);
  EXPECT_EQ(PortIn(kBase + 4), 0x01);
}

TEST_F(SerialHardwareTest, ModemStatusReportsLinesAndTheirChanges) {
  line.cts = true;
  line.dcd = true;
  line.dsr = false;
  PortIn(kBase + 6);
  EXPECT_EQ(PortIn(kBase + 6), 0x90);  // CTS and DCD, no change since the last read
  line.dcd = false;
  EXPECT_EQ(PortIn(kBase + 6), 0x18);  // CTS, and DCD changed
  EXPECT_EQ(PortIn(kBase + 6), 0x10);
}

TEST_F(SerialHardwareTest, LineStatusShowsDataAndTransmitter) {
  EXPECT_EQ(PortIn(kBase + 5), 0x60);
  line.transmitterReady = false;
  EXPECT_EQ(PortIn(kBase + 5), 0x00);
  line.Push("a");
  line.DeliverOne();
  EXPECT_EQ(PortIn(kBase + 5), 0x01);
}

TEST_F(SerialHardwareTest, WithoutFifoTheUartHoldsOneByteAndTheLineKeepsTheRest) {
  line.Push("abc");
  line.DeliverAll();
  EXPECT_EQ(line.Undelivered(), 2u);
  EXPECT_EQ(PortIn(kBase), 'a');
  line.DeliverAll();
  EXPECT_EQ(PortIn(kBase), 'b');
}

TEST_F(SerialHardwareTest, FifoHoldsSixteenAndIdentifiesTriggerAndTimeout) {
  PortOut(kBase + 2, 0xC1);
  PortOut(kBase + 1, 0x01);
  EXPECT_EQ(PortIn(kBase + 2), 0xC1);  // FIFOs on, nothing pending
  line.Push(std::string(20, 'x'));
  line.DeliverAll();
  EXPECT_EQ(line.Undelivered(), 4u);
  EXPECT_EQ(PortIn(kBase + 2), 0xC4);  // at or above the trigger of 14
  for (int i = 0; i < 3; ++i) PortIn(kBase);
  EXPECT_EQ(PortIn(kBase + 2), 0xCC);  // 13 left: below the trigger, the time-out
  PortOut(kBase + 2, 0xC3);            // clear the receive FIFO
  EXPECT_EQ(PortIn(kBase + 5) & 0x01, 0);
  PortOut(kBase + 2, 0x00);
  EXPECT_EQ(PortIn(kBase + 2), 0x01);  // FIFOs off
}

TEST_F(SerialHardwareTest, InterruptNeedsIerOut2AndTheMask) {
  const struct {
    std::uint8_t interruptEnable, modemControl;
    bool unmasked, runs;
  } cases[] = {
      {0x01, 0x08, true, true},  {0x00, 0x08, true, false}, {0x01, 0x00, true, false},
      {0x01, 0x08, false, false}, {0x02, 0x08, true, false},
  };
  for (const auto& c : cases) {
    handlerRuns = 0;
    drained.clear();
    PortOut(kPicMask, c.unmasked ? 0xEF : 0xFF);
    PortOut(kBase + 1, c.interruptEnable);
    PortOut(kBase + 4, c.modemControl);
    line.Push("z");
    line.DeliverOne();
    EXPECT_EQ(handlerRuns, c.runs ? 1 : 0) << int(c.interruptEnable) << " " << int(c.modemControl) << " " << c.unmasked;
    PortIn(kBase);  // empty the UART for the next case
  }
}

TEST_F(SerialHardwareTest, HandlerRunsOnceABurstAndDrainsIt) {
  PortOut(kBase + 2, 0xC1);
  EnableReceiveInterrupt();
  line.Push("0123456789abcdefXYZ");
  line.DeliverAll();
  EXPECT_EQ(drained, "0123456789abcdefXYZ");
  EXPECT_EQ(handlerRuns, 2);
}

TEST_F(SerialHardwareTest, NoFurtherInterruptUntilTheEndOfInterrupt) {
  EnableReceiveInterrupt();
  acknowledge = false;
  line.Push("ab");
  line.DeliverOne();
  line.DeliverOne();
  EXPECT_EQ(handlerRuns, 1);
  EXPECT_EQ(drained, "a");
  PortOut(kPicCommand, 0x20);
  acknowledge = true;
  line.DeliverAll();  // the byte waiting in the UART now gets its interrupt
  EXPECT_EQ(handlerRuns, 2);
  EXPECT_EQ(drained, "ab");
}

TEST_F(SerialHardwareTest, VectorsHoldWhatWasSet) {
  EXPECT_EQ(GetIntVec(0x0B), nullptr);
  SetIntVec(0x0B, CountingHandler);
  EXPECT_EQ(GetIntVec(0x0B), CountingHandler);
}

TEST_F(SerialHardwareTest, RestDeliversWhatIsDue) {
  EnableReceiveInterrupt();
  line.deliverOnRest = true;
  line.PushAt(machine.clock.NowMs() + 150, "k");
  machine.clock.Rest();
  EXPECT_EQ(drained, "");
  machine.clock.Rest();
  EXPECT_EQ(drained, "k");
}

}  // namespace
}  // namespace pc::testing
