#pragma once
// COM1 as the driver hands it back when it closes: the register writes that do it and the state
// the modem and the vector are left in. Shared by the driver's own tests and those of the door's
// ends, so that both hold the port to the same account.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "door/io/serial_driver.h"
#include "pc/serial/interrupts.h"
#include "pc/serial/io_ports.h"
#include "pc/serial/serial_hardware.h"
#include "pc/serial/sim_serial_line.h"
#include "pc/serial/uart_8250.h"

namespace reeltrove::testing {

constexpr std::uint16_t kCom1 = 0x3F8;
constexpr std::uint16_t kPicMask = 0x21;
constexpr std::uint8_t kIrq4Vector = 0x0C;

// A handler that was in COM1's vector before the door opened the port.
inline void EarlierHandler() {}

// The writes by which the driver closes COM1, the 8259 mask put back to what it was before the open.
inline std::vector<pc::PortWrite> Com1CloseWrites(std::uint8_t maskBefore) {
  return {
      {kCom1 + 2, 0x00},  // FIFO off
      {kPicMask, maskBefore},
      {kCom1 + 1, 0x00},  // no UART interrupts
      {kCom1 + 4, 0x03},  // OUT2 cleared
      {kCom1 + 4, 0x01},  // RTS cleared, DTR stays
  };
}

// COM1 handed back: DTR raised so the modem keeps the call, RTS and OUT2 cleared, the earlier
// handler in the vector, the driver closed.
inline void ExpectCom1HandedBack(const pc::sim::SimSerialLine& line, pc::InterruptHandler earlier) {
  EXPECT_TRUE(line.dtr);
  EXPECT_FALSE(line.rts);
  EXPECT_EQ(pc::PortIn(kCom1 + pc::uart::kModemControl) & pc::uart::kModemControlOut2, 0);
  EXPECT_EQ(pc::GetIntVec(kIrq4Vector), earlier);
  EXPECT_FALSE(SerialDriver.PortOpen);
}

}  // namespace reeltrove::testing
