#pragma once
// An 8250/16550 UART modelled by its registers: receive buffer and FIFO, transmit holding register,
// interrupt enable and identification, FIFO control, line control with the divisor latch, modem
// control, line status and modem status. What lies behind it (a tty, a test's scripted line) is a
// UartLine: it takes transmitted bytes, the modem control lines and the line settings, and reports
// the modem status. Received bytes are handed in by the line side through Receive.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pc {

// Register offsets from a UART's base address.
namespace uart {
constexpr std::uint16_t kData = 0;              // receive buffer / transmit holding / divisor low
constexpr std::uint16_t kInterruptEnable = 1;   // divisor high while DLAB is set
constexpr std::uint16_t kInterruptId = 2;       // reading; FIFO control when writing
constexpr std::uint16_t kLineControl = 3;
constexpr std::uint16_t kModemControl = 4;
constexpr std::uint16_t kLineStatus = 5;
constexpr std::uint16_t kModemStatus = 6;
constexpr std::uint16_t kScratch = 7;
constexpr std::uint16_t kRegisterCount = 8;

constexpr std::uint8_t kLineControlWordLengthBits = 0x03;  // 5 to 8 data bits as 0 to 3
constexpr std::uint8_t kLineControlTwoStopBits = 0x04;
constexpr std::uint8_t kLineControlParityOn = 0x08;
constexpr std::uint8_t kLineControlEvenParity = 0x10;
constexpr std::uint8_t kLineControlStickParity = 0x20;
constexpr std::uint8_t kLineControlDlab = 0x80;
constexpr std::uint8_t kInterruptOnReceive = 0x01;
constexpr std::uint8_t kInterruptIdCauseBits = 0x07;  // the time-out bit (0x08) aside
constexpr std::uint8_t kInterruptIdReceivedData = 0x04;
constexpr std::uint8_t kFifoControlEnable = 0x01;
constexpr int kFifoControlTriggerShift = 6;  // the receive trigger, kFifoTriggerLevels' index
// The received bytes that raise the data interrupt while the FIFO is on, by the trigger bits.
constexpr std::array<std::uint8_t, 4> kFifoTriggerLevels = {1, 4, 8, 14};
constexpr std::uint8_t kModemControlDtr = 0x01;
constexpr std::uint8_t kModemControlRts = 0x02;
constexpr std::uint8_t kModemControlOut2 = 0x08;
constexpr std::uint8_t kLineStatusDataReady = 0x01;
constexpr std::uint8_t kLineStatusTransmitEmpty = 0x20;
constexpr std::uint8_t kLineStatusTransmitterIdle = 0x40;
constexpr std::uint8_t kModemStatusCts = 0x10;
constexpr std::uint8_t kModemStatusDsr = 0x20;
constexpr std::uint8_t kModemStatusRing = 0x40;
constexpr std::uint8_t kModemStatusDcd = 0x80;
constexpr std::uint8_t kModemStatusLines = 0xF0;

// The clock the divisor latch divides (the 1.8432 MHz crystal over 16): a divisor gives
// kDivisorClock / divisor bits a second.
constexpr std::uint32_t kDivisorClock = 115200;
}  // namespace uart

// What stands behind a UART.
class UartLine {
 public:
  virtual ~UartLine() = default;
  // One byte written to the transmit holding register.
  virtual void Transmit(std::uint8_t byte) = 0;
  // A run of bytes written to it in one string output, each of which the line had room for.
  virtual void TransmitRun(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) Transmit(byte);
  }
  // True when the line can take another byte (the transmit holding register is empty).
  virtual bool TransmitterReady() = 0;
  // The DTR and RTS outputs changed.
  virtual void SetModemControl(bool dtr, bool rts) = 0;
  // Line control written with DLAB clear: the divisor latch (0 while never programmed) and the
  // format bits (word length, stop bits, parity, break).
  virtual void ApplyLineSettings(std::uint16_t divisor, std::uint8_t lineControl) = 0;
  // The modem status inputs: CTS, DSR, RI and DCD in bits 4 to 7.
  virtual std::uint8_t ModemStatus() = 0;
  // True when the line itself tells the program the moment its carrier goes (it wakes the
  // program's rest, as for a received byte), so that a wait need not look at DCD now and then;
  // false when the carrier shows only when the modem status is read (a modem's DCD).
  virtual bool TellsOfCarrierLoss() const { return false; }
  // The bytes transmitted since the last call make a burst that may go out now: a line that sends
  // from a queue can wait for this (or for a full queue) instead of sending byte by byte.
  virtual void TransmitBurstEnds() {}
  // Rests until the line may take another byte, or it hangs up, or a quarter of a second has
  // passed; false at once when the line cannot tell (the caller then pauses instead).
  virtual bool WaitForRoom() { return false; }
};

class Uart8250 {
 public:
  static constexpr std::size_t kFifoBytes = 16;

  // The line behind the UART; none (nullptr) is a port with nothing plugged in: bytes sent go
  // nowhere, CTS is up and there is no carrier.
  void Attach(UartLine* line) { line_ = line; }
  UartLine* Line() const { return line_; }

  // A register read or write at an offset from the base, as the processor does it.
  std::uint8_t Read(std::uint16_t offset);
  void Write(std::uint16_t offset, std::uint8_t value);
  // A string output (REP OUTSB) to one register: the same as a write of each byte in turn, and the
  // transmitter takes a run of them in one step.
  void WriteString(std::uint16_t offset, std::span<const std::uint8_t> values);

  // Received bytes into the receive buffer (the FIFO when it is on, else the single holding
  // register), as many as fit; returns how many were taken.
  std::size_t Receive(std::span<const std::uint8_t> bytes);
  // True when received data waits in the UART.
  bool DataWaiting() const { return receivedCount_ > 0; }
  // The UART's interrupt output as the bus sees it: a pending cause enabled in IER, gated by OUT2.
  bool InterruptLine() const;
  // Tells the line that the bytes transmitted since the last call are a burst (see UartLine).
  void EndTransmitBurst();

 private:
  std::uint8_t InterruptIdentification() const;
  std::uint8_t LineStatus();
  std::uint8_t ModemStatusWithDeltas();
  std::uint8_t TakeReceived();
  void WriteFifoControl(std::uint8_t value);
  void WriteModemControl(std::uint8_t value);
  void ClearReceived() { receivedCount_ = 0; receivedFirst_ = 0; }
  std::size_t ReceiveCapacity() const { return fifoOn_ ? kFifoBytes : 1; }
  bool Dlab() const { return (lineControl_ & uart::kLineControlDlab) != 0; }

  UartLine* line_ = nullptr;
  bool transmittedInBurst_ = false;
  std::array<std::uint8_t, kFifoBytes> received_{};
  std::size_t receivedFirst_ = 0;
  std::size_t receivedCount_ = 0;
  std::uint8_t lastReceived_ = 0;
  std::uint8_t divisorLow_ = 0;
  std::uint8_t divisorHigh_ = 0;
  std::uint8_t interruptEnable_ = 0;
  bool fifoOn_ = false;
  std::size_t fifoTrigger_ = 1;
  std::uint8_t lineControl_ = 0;
  std::uint8_t modemControl_ = 0;
  std::uint8_t lastModemStatus_ = 0;
  std::uint8_t scratch_ = 0;
};

}  // namespace pc
