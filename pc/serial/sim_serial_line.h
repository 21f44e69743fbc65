#pragma once
// The line behind a simulated UART: the test pushes what the caller sends (now or at a virtual
// time), sets CTS and DCD, and reads what the door transmitted. Received bytes reach the UART when
// the test delivers them, one at a time or in FIFO-sized bursts, and the port's interrupt runs
// synchronously inside that call; the simulated machine also delivers whatever is due on every
// rest of the clock, as the receive side of a real line would while the program waits.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "pc/serial/serial_hardware.h"
#include "pc/serial/uart_8250.h"

namespace pc::sim {

class SimClock;

class SimSerialLine : public UartLine {
 public:
  SimSerialLine(SerialHardware& hardware, int com, SimClock& clock);
  ~SimSerialLine() override;
  SimSerialLine(const SimSerialLine&) = delete;
  SimSerialLine& operator=(const SimSerialLine&) = delete;

  // The UART's side (see UartLine): what it sends is kept, the rest is what the test set.
  void Transmit(std::uint8_t byte) override { transmitted += static_cast<char>(byte); }
  bool TransmitterReady() override { return transmitterReady; }
  void SetModemControl(bool dtr, bool rts) override;
  void ApplyLineSettings(std::uint16_t divisor, std::uint8_t lineControl) override;
  std::uint8_t ModemStatus() override;
  // A line that tells when it has room: the wait rests the machine for roomWaitMs (0: a line that
  // cannot tell, which the driver polls).
  bool WaitForRoom() override;
  bool TellsOfCarrierLoss() const override { return tellsOfCarrierLoss; }

  // Bytes from the caller, due now or from a virtual time (ms) on.
  void Push(std::string_view bytes);
  void PushAt(std::int64_t atMs, std::string_view bytes);
  // Hands one due byte to the UART (and runs the interrupt); false when none was taken.
  bool DeliverOne();
  // Hands every due byte over in bursts of up to a FIFO's worth, as a tty's receive side does;
  // with nothing due, data still in the UART gets its interrupt raised again.
  void DeliverAll();
  // Bytes pushed and not yet taken by the UART.
  std::size_t Undelivered() const { return incoming_.size(); }
  // The caller hangs up at a virtual time: DCD drops from then on.
  void HangUpAt(std::int64_t atMs) { hangUpAtMs_ = atMs; }
  // What the door transmitted since the last call.
  std::string TakeTransmitted();

  // The modem status the test sets, and what the door did to the line.
  bool cts = true;
  bool dcd = true;
  bool dsr = true;
  bool transmitterReady = true;
  std::uint32_t roomWaitMs = 0;
  bool deliverOnRest = true;  // the machine hands due bytes over whenever its clock rests
  bool tellsOfCarrierLoss = false;  // a line as a modem's: DCD shows only when read

  std::string transmitted;
  bool dtr = false;
  bool rts = false;
  std::uint16_t divisor = 0;
  std::uint8_t lineControl = 0;
  int settingsApplied = 0;

 private:
  struct TimedByte {
    std::int64_t atMs;
    std::uint8_t byte;
  };
  // How many bytes at the front are due.
  std::size_t DueCount(std::size_t limit) const;

  SerialHardware& hardware_;
  int com_;
  SimClock& clock_;
  std::deque<TimedByte> incoming_;
  std::int64_t hangUpAtMs_ = -1;
};

}  // namespace pc::sim
