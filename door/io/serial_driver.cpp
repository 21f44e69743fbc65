#include "door/io/serial_driver.h"

#include <string>

#include "door/caller_info.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/io_ports.h"
#include "platform/pic_8259.h"
#include "platform/serial_hardware.h"

namespace reeltrove {

namespace ascii = pc::ascii;

SerialDriverState SerialDriver;

namespace {

// UART registers, as offsets from PortBase.
constexpr std::uint16_t kData = 0;
constexpr std::uint16_t kInterruptEnable = 1;
constexpr std::uint16_t kInterruptId = 2;  // FIFO control when written
constexpr std::uint16_t kLineControl = 3;
constexpr std::uint16_t kModemControl = 4;
constexpr std::uint16_t kLineStatus = 5;
constexpr std::uint16_t kModemStatus = 6;

constexpr std::uint8_t kDlab = 0x80;
constexpr std::uint8_t kDtrRtsOut2 = 0x0B;
constexpr std::uint8_t kRts = 0x02;
constexpr std::uint8_t kOut2 = 0x08;
constexpr std::uint8_t kReceivedDataInterrupt = 0x01;
constexpr std::uint8_t kInterruptCauseBits = 0x07;
constexpr std::uint8_t kReceivedDataCause = 0x04;
constexpr std::uint8_t kDataReady = 0x01;
constexpr std::uint8_t kTransmitEmpty = 0x20;
constexpr std::uint8_t kCts = 0x10;
constexpr std::uint8_t kCarrierDetect = 0x80;

constexpr std::int16_t kFifoTriggerOnOpen = 14;
constexpr std::int16_t kFifoOff = 0;
constexpr int kSendBudgetTicks = 18;
constexpr std::uint32_t kDivisorClock = 115200;
// A wait for CTS or the transmitter rests this long per poll: well inside one timer tick, so
// every change of the tick count is still seen.
constexpr std::uint32_t kSendPollRestMs = 1;

struct PortEntry {
  std::uint16_t base;
  std::uint8_t vector;
  std::uint8_t maskBit;
};
constexpr PortEntry kPortTable[] = {
    {0x3F8, 0x0C, 0x10},
    {0x2F8, 0x0B, 0x08},
    {0x3E8, 0x0C, 0x10},
    {0x2E8, 0x0B, 0x08},
};

// A register of the open port, by its offset from PortBase.
std::uint8_t In(std::uint16_t offset) { return pc::PortIn(static_cast<std::uint16_t>(SerialDriver.PortBase + offset)); }
void Out(std::uint16_t offset, std::uint8_t value) {
  pc::PortOut(static_cast<std::uint16_t>(SerialDriver.PortBase + offset), value);
}

// The ring index after index, wrapping from 1023 to 0.
std::uint16_t NextSlot(std::uint16_t index) { return static_cast<std::uint16_t>((index + 1) % kReceiveRingSize); }

// Modem control: DTR, RTS and OUT2 set, the other bits kept.
void RaiseDtrRtsOut2() { Out(kModemControl, In(kModemControl) | kDtrRtsOut2); }

// The node directory the BBS gave, where the port's line may lie as a file named COMn.
std::string NodeDirectory() {
  return CallerInfo.DropFilePath.empty() ? std::string() : pc::dos::HostPath(CallerInfo.DropFilePath);
}

// The time limit of one character: 18 changes of the BIOS tick count, however the waits fall.
class SendBudget {
 public:
  SendBudget() : noted_(pc::BiosTicks()) {}
  // Notes a change of the tick count; false once the budget is spent.
  bool Remains() {
    const std::uint16_t now = pc::BiosTicks();
    if (now != noted_) {
      noted_ = now;
      --left_;
    }
    return left_ > 0;
  }
  // True when the tick count has not moved since it was last noted.
  bool SameTick() const { return pc::BiosTicks() == noted_; }

 private:
  std::uint16_t noted_;
  int left_ = kSendBudgetTicks;
};

// While an XOFF holds output and the carrier is there, waits; no time limit.
void WaitWhilePaused() {
  while (SerialDriver.OutputPaused && CarrierPresent()) pc::Idle();
}

// The character as the handler stores it: XON and XOFF steer output instead.
void TakeReceived(std::uint8_t character) {
  if (SerialDriver.XonXoffHandshake && character == ascii::kXoff) {
    SerialDriver.OutputPaused = true;
    return;
  }
  if (SerialDriver.XonXoffHandshake && character == ascii::kXon) {
    SerialDriver.OutputPaused = false;
    return;
  }
  SerialDriver.OutputPaused = false;
  const std::uint16_t tail = SerialDriver.RingTail.load(std::memory_order_relaxed);
  const std::uint16_t next = NextSlot(tail);
  // A full ring keeps its unread characters; the new one is lost.
  if (next == SerialDriver.RingHead.load(std::memory_order_acquire)) return;
  SerialDriver.ReceiveRing[tail] = character;
  SerialDriver.RingTail.store(next, std::memory_order_release);
}

}  // namespace

void ComOpen(std::int16_t port) {
  if (SerialDriver.PortOpen || port < 1 || port > 4) return;
  const PortEntry& entry = kPortTable[port - 1];
  SerialDriver.PortBase = entry.base;
  SerialDriver.PortVector = entry.vector;
  SerialDriver.PortMaskBit = entry.maskBit;
  pc::ConnectComLine(port, NodeDirectory());

  pc::DisableInterrupts();
  SerialDriver.SavedPortVector = pc::GetIntVec(SerialDriver.PortVector);
  pc::SetIntVec(SerialDriver.PortVector, ComReceiveHandler);
  SerialDriver.RingHead = 0;
  SerialDriver.RingTail = 0;
  RaiseDtrRtsOut2();
  Out(kInterruptEnable, kReceivedDataInterrupt);
  pc::PortOut(pc::kPicMaskPort, pc::PortIn(pc::kPicMaskPort) & static_cast<std::uint8_t>(~SerialDriver.PortMaskBit));
  pc::EnableInterrupts();

  ComSetFifo(kFifoTriggerOnOpen);
  SerialDriver.CtsHandshake = true;
  SerialDriver.OutputPaused = false;
  SerialDriver.PortOpen = true;
}

void ComClose() {
  if (!SerialDriver.PortOpen) return;
  SerialDriver.PortOpen = false;
  ComSetFifo(kFifoOff);

  pc::DisableInterrupts();
  pc::PortOut(pc::kPicMaskPort, pc::PortIn(pc::kPicMaskPort) | SerialDriver.PortMaskBit);
  Out(kInterruptEnable, 0);
  Out(kModemControl, In(kModemControl) & static_cast<std::uint8_t>(~kOut2));
  pc::SetIntVec(SerialDriver.PortVector, SerialDriver.SavedPortVector);
  pc::EnableInterrupts();

  Out(kModemControl, In(kModemControl) & static_cast<std::uint8_t>(~kRts));
}

void ComSetup(std::int32_t speed, std::int16_t dataBits, std::int16_t parity, std::int16_t stopBits) {
  if (!SerialDriver.PortOpen) return;
  ComSetSpeed(speed);
  ComSetLine(dataBits, parity, stopBits);
}

void ComSetSpeed(std::int32_t speed) {
  if (!SerialDriver.PortOpen || speed == 0) return;
  // Signed 32-bit division, as the driver has always done it; the low 16 bits are the divisor.
  const auto divisor = static_cast<std::uint16_t>(static_cast<std::int32_t>(kDivisorClock) / speed);
  pc::DisableInterrupts();
  const std::uint8_t lineControl = In(kLineControl);
  Out(kLineControl, lineControl | kDlab);
  Out(kData, static_cast<std::uint8_t>(divisor & 0xFF));
  Out(kInterruptEnable, static_cast<std::uint8_t>(divisor >> 8));
  Out(kLineControl, lineControl);
  pc::EnableInterrupts();
}

void ComSetLine(std::int16_t dataBits, std::int16_t parity, std::int16_t stopBits) {
  if (!SerialDriver.PortOpen) return;
  if (parity < 0 || parity > 2 || dataBits < 5 || dataBits > 8 || stopBits < 1 || stopBits > 2) return;
  constexpr std::uint8_t kTwoStopBits = 0x04;
  constexpr std::uint8_t kEvenParity = 0x18;
  constexpr std::uint8_t kOddParity = 0x08;
  auto value = static_cast<std::uint8_t>(dataBits - 5);
  if (stopBits == 2) value |= kTwoStopBits;
  if (parity == 1) value |= kEvenParity;
  if (parity == 2) value |= kOddParity;
  pc::DisableInterrupts();
  Out(kLineControl, value);
  pc::EnableInterrupts();
}

void ComSetFifo(std::int16_t triggerLevel) {
  if (SerialDriver.PortBase == 0) return;  // never opened: there is no UART to program
  std::uint8_t value = 0x00;
  switch (triggerLevel) {
    case 1: value = 0x01; break;
    case 4: value = 0x41; break;
    case 8: value = 0x81; break;
    case 14: value = 0xC1; break;
    default: break;
  }
  Out(kInterruptId, value);
}

void ComSendChar(std::uint8_t character) {
  if (!SerialDriver.PortOpen) return;
  SendBudget budget;
  RaiseDtrRtsOut2();
  if (SerialDriver.CtsHandshake) {
    while ((In(kModemStatus) & kCts) == 0) {
      if (!budget.Remains()) return;
      pc::Delay(kSendPollRestMs);
    }
  }
  if (SerialDriver.XonXoffHandshake) WaitWhilePaused();
  while ((In(kLineStatus) & kTransmitEmpty) == 0) {
    if (budget.SameTick()) {
      WaitWhilePaused();
    } else if (!budget.Remains()) {
      return;
    }
    pc::Delay(kSendPollRestMs);
  }
  pc::DisableInterrupts();
  Out(kData, character);
  pc::EnableInterrupts();
}

void ComSendString(std::string_view text) {
  for (char c : text) ComSendChar(static_cast<std::uint8_t>(c));
}

bool ComCharReady() { return SerialDriver.RingHead.load() != SerialDriver.RingTail.load(std::memory_order_acquire); }

std::uint8_t ComReadChar() {
  const std::uint16_t head = SerialDriver.RingHead.load(std::memory_order_relaxed);
  if (head == SerialDriver.RingTail.load(std::memory_order_acquire)) return kNoCharacter;
  const std::uint8_t character = SerialDriver.ReceiveRing[head];
  SerialDriver.RingHead.store(NextSlot(head), std::memory_order_release);
  return character;
}

bool CarrierPresent() { return SerialDriver.PortOpen && (In(kModemStatus) & kCarrierDetect) != 0; }

void ComReceiveHandler() {
  if ((In(kInterruptId) & kInterruptCauseBits) == kReceivedDataCause) {
    do {
      TakeReceived(In(kData));
    } while ((In(kLineStatus) & kDataReady) != 0);
  }
  pc::PortOut(pc::kPicCommandPort, pc::kPicEndOfInterrupt);
}

void ResetSerialDriver() {
  SerialDriver.PortOpen = false;
  SerialDriver.PortBase = 0;
  SerialDriver.PortVector = 0;
  SerialDriver.PortMaskBit = 0;
  SerialDriver.SavedPortVector = nullptr;
  SerialDriver.ReceiveRing.fill(0);
  SerialDriver.RingHead = 0;
  SerialDriver.RingTail = 0;
  SerialDriver.CtsHandshake = true;
  SerialDriver.XonXoffHandshake = true;
  SerialDriver.OutputPaused = false;
}

}  // namespace reeltrove
