/*
 * Turns register accesses into UART state and calls on the attached line. Received bytes enter a
 * ring through Receive and leave through reads of the data register, and the interrupt output and
 * line status are worked out from that ring when asked, not stored. Transmitted bytes go straight
 * to the line and leave a mark that EndTransmitBurst later turns into one notice. Reads can change
 * state: the data register gives up a byte, and modem status forgets its deltas.
 */
#include "pc/serial/uart_8250.h"

namespace pc {

namespace {

constexpr std::uint8_t kNoInterruptPending = 0x01;
constexpr std::uint8_t kCharacterTimeout = 0x0C;
constexpr std::uint8_t kFifosEnabledBits = 0xC0;
constexpr std::uint8_t kFifoClearReceive = 0x02;
constexpr std::uint8_t kModemControlBits = 0x1F;
constexpr std::uint8_t kInterruptEnableBits = 0x0F;
// Moves a change found in status bits 4 to 7 down to its delta flag in bits 0 to 3.
constexpr int kDeltaShift = 4;
// Of the modem status inputs, RI reports only its trailing edge; the others report any change.
constexpr std::uint8_t kDeltaOnAnyChange = uart::kModemStatusCts | uart::kModemStatusDsr | uart::kModemStatusDcd;

}  // namespace

std::uint8_t Uart8250::Read(std::uint16_t offset) {
  switch (offset) {
    case uart::kData: return Dlab() ? divisorLow_ : TakeReceived();
    case uart::kInterruptEnable: return Dlab() ? divisorHigh_ : interruptEnable_;
    case uart::kInterruptId: return InterruptIdentification();
    case uart::kLineControl: return lineControl_;
    case uart::kModemControl: return modemControl_;
    case uart::kLineStatus: return LineStatus();
    case uart::kModemStatus: return ModemStatusWithDeltas();
    default: return scratch_;
  }
}

void Uart8250::Write(std::uint16_t offset, std::uint8_t value) {
  switch (offset) {
    case uart::kData:
      if (Dlab()) {
        divisorLow_ = value;
      } else if (line_ != nullptr) {
        line_->Transmit(value);
        transmittedInBurst_ = true;
      }
      return;
    case uart::kInterruptEnable:
      if (Dlab()) {
        divisorHigh_ = value;
      } else {
        interruptEnable_ = value & kInterruptEnableBits;
      }
      return;
    case uart::kInterruptId: WriteFifoControl(value); return;
    case uart::kLineControl:
      lineControl_ = value;
      // The line hears of a new speed when DLAB is cleared, after both latch halves are in, so it
      // never gets half a divisor. Latch bytes 0 and 12 arrive as 12, which is 115200 / 12 = 9600
      // bits a second.
      if (!Dlab() && line_ != nullptr) {
        line_->ApplyLineSettings(static_cast<std::uint16_t>(divisorHigh_ << 8 | divisorLow_), value);
      }
      return;
    case uart::kModemControl: WriteModemControl(value); return;
    case uart::kLineStatus:
    case uart::kModemStatus: return;  // read-only here
    default: scratch_ = value; return;
  }
}

void Uart8250::WriteString(std::uint16_t offset, std::span<const std::uint8_t> values) {
  // Only data bytes bound for a line can go as one run; divisor bytes and other registers need the
  // handling Write gives each value.
  if (offset != uart::kData || Dlab() || line_ == nullptr) {
    for (const std::uint8_t value : values) Write(offset, value);
    return;
  }
  line_->TransmitRun(values);
  // An empty run neither opens a burst nor cancels one already marked.
  transmittedInBurst_ = transmittedInBurst_ || !values.empty();
}

std::size_t Uart8250::Receive(std::span<const std::uint8_t> bytes) {
  std::size_t taken = 0;
  while (taken < bytes.size() && receivedCount_ < ReceiveCapacity()) {
    // The write position wraps round the ring: with the oldest byte at 14 and three held, the next
    // goes to (14 + 3) % 16 = 1.
    received_[(receivedFirst_ + receivedCount_) % kFifoBytes] = bytes[taken++];
    ++receivedCount_;
  }
  return taken;
}

// The output is a level: it stays up while data waits, until the program reads the data, disables
// the cause or drops OUT2.
bool Uart8250::InterruptLine() const {
  const bool receiveCause = (interruptEnable_ & uart::kInterruptOnReceive) != 0 && DataWaiting();
  return receiveCause && (modemControl_ & uart::kModemControlOut2) != 0;
}

void Uart8250::EndTransmitBurst() {
  if (!transmittedInBurst_) return;
  transmittedInBurst_ = false;
  if (line_ != nullptr) line_->TransmitBurstEnds();
}

// OUT2 is not consulted here, so a program polling this register sees the cause even when no
// interrupt reaches the bus. With a trigger of 8, three waiting bytes read as 0xCC and eight as
// 0xC4.
std::uint8_t Uart8250::InterruptIdentification() const {
  const std::uint8_t fifoBits = fifoOn_ ? kFifosEnabledBits : 0;
  if ((interruptEnable_ & uart::kInterruptOnReceive) == 0 || !DataWaiting()) return kNoInterruptPending | fifoBits;
  // Data below the trigger level is reported as the character time-out: the line hands bytes over
  // in bursts, and the end of a burst is the pause that time-out stands for.
  const bool belowTrigger = fifoOn_ && receivedCount_ < fifoTrigger_;
  return (belowTrigger ? kCharacterTimeout : uart::kInterruptIdReceivedData) | fifoBits;
}

std::uint8_t Uart8250::LineStatus() {
  std::uint8_t status = DataWaiting() ? uart::kLineStatusDataReady : 0;
  // With no line the transmitter reads as ready, so a program polling before each byte does not
  // wait forever.
  if (line_ == nullptr || line_->TransmitterReady()) {
    status |= uart::kLineStatusTransmitEmpty | uart::kLineStatusTransmitterIdle;
  }
  return status;
}

std::uint8_t Uart8250::ModemStatusWithDeltas() {
  const std::uint8_t now = line_ != nullptr ? (line_->ModemStatus() & uart::kModemStatusLines) : uart::kModemStatusCts;
  const std::uint8_t changed = now ^ lastModemStatus_;
  std::uint8_t deltas = changed & kDeltaOnAnyChange;
  // Ring counts only if it was up at the last read and is down now.
  if ((changed & lastModemStatus_ & uart::kModemStatusRing) != 0) deltas |= uart::kModemStatusRing;
  // The comparison is with the previous read, so each change is reported once. Going from 0xB0 to
  // 0x30 returns 0x38, DCD lost plus its delta, and the next read gives 0x30. As the stored status
  // starts at 0, lines already up show as changed on the first read.
  lastModemStatus_ = now;
  return static_cast<std::uint8_t>(now | deltas >> kDeltaShift);
}

std::uint8_t Uart8250::TakeReceived() {
  // Reading an empty buffer repeats the last byte taken and leaves the count alone, which would
  // otherwise wrap below zero.
  if (receivedCount_ == 0) return lastReceived_;
  lastReceived_ = received_[receivedFirst_];
  receivedFirst_ = (receivedFirst_ + 1) % kFifoBytes;
  --receivedCount_;
  return lastReceived_;
}

void Uart8250::WriteFifoControl(std::uint8_t value) {
  const bool on = (value & uart::kFifoControlEnable) != 0;
  // Switching the FIFOs on or off, or asking for it, empties the receive side.
  if (on != fifoOn_ || (value & kFifoClearReceive) != 0) ClearReceived();
  fifoOn_ = on;
  // The top two bits give an index from 0 to 3, within the table; 0x81 turns the FIFO on with a
  // trigger of 8.
  fifoTrigger_ = uart::kFifoTriggerLevels[value >> uart::kFifoControlTriggerShift];
}

void Uart8250::WriteModemControl(std::uint8_t value) {
  const std::uint8_t lines = uart::kModemControlDtr | uart::kModemControlRts;
  // Compared before the new value is stored, so the line is called for a real change of DTR or RTS
  // and not when just OUT2 is switched.
  const bool linesChanged = ((value ^ modemControl_) & lines) != 0;
  modemControl_ = value & kModemControlBits;
  if (linesChanged && line_ != nullptr) {
    line_->SetModemControl((value & uart::kModemControlDtr) != 0, (value & uart::kModemControlRts) != 0);
  }
}

}  // namespace pc
