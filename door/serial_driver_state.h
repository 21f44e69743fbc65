#pragma once
// What the door's serial port driver (door/io/serial_driver.h) keeps for a call: the port, the
// receive ring its interrupt handler fills and the flow control of what it sends.
#include <array>
#include <atomic>
#include <cstdint>

#include "pc/serial/interrupts.h"

namespace reeltrove {

constexpr std::uint16_t kReceiveRingSize = 1024;
constexpr std::uint8_t kNoCharacter = 255;

// The driver's one state. The ring, OutputPaused and HoldsBegun are shared with the receive
// handler: only the handler advances RingTail, sets OutputPaused and counts HoldsBegun, only
// ComReadChar advances RingHead.
struct SerialDriverState {
  bool PortOpen = false;
  std::uint16_t PortBase = 0;
  std::uint8_t PortVector = 0;
  std::uint8_t PortMaskBit = 0;  // the port's IRQ bit in the 8259 mask
  pc::InterruptHandler SavedPortVector = nullptr;
  std::array<std::uint8_t, kReceiveRingSize> ReceiveRing{};
  std::atomic<std::uint16_t> RingHead = 0;
  std::atomic<std::uint16_t> RingTail = 0;
  bool CtsHandshake = true;
  bool XonXoffHandshake = true;
  std::atomic<bool> OutputPaused = false;
  // Holds of output by the caller's XOFF begun so far (wrapping): the time limit of sending does not
  // count a wait during which one began.
  std::atomic<std::uint16_t> HoldsBegun = 0;
  bool TransmitFifoOn = false;  // as ComSetFifo last left it
};

}  // namespace reeltrove
