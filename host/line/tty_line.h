#pragma once
// The line behind a UART on Linux when the caller is on a tty (a serial port, a USB adapter, or a
// pty that socat bridges to TCP): the UART's divisor and line control become its termios speed and
// format, DTR and RTS become TIOCMBIS/TIOCMBIC, and the modem status comes from TIOCMGET. A pty has
// no modem lines: there CTS is always up and the carrier is there while the other side is open.
// The receive thread, the transmit queue that never blocks the door, the carrier rules and the
// filters are every line's (host_line.h).
#include <termios.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/line/host_line.h"

namespace pc::linux_host {

// A UART line control value (word length, stop bits, parity) as termios control flags.
void ApplyLineControl(termios& settings, std::uint8_t lineControl);

class TtyLine : public HostLine {
 public:
  // Opens the tty at path as the line of COMn and starts its receive thread; onReceive runs on
  // that thread after received bytes went in, or the carrier went. Returns nullptr with the reason
  // when path is not a tty that opens. The filters stand between the UART and the tty; poll is how
  // the thread waits (a test's stand-in makes it fail).
  static std::unique_ptr<TtyLine> Open(const std::string& path, SerialHardware& hardware, int com,
                                       std::function<void()> onReceive, std::string* reason, Filters filters = {},
                                       PollFunction poll = ::poll);
  // Lets queued output go out (for a moment at most), stops the thread, puts the tty's settings back
  // (but never with hang-up on close, so DTR stays as the door left it) and closes it.
  ~TtyLine() override;

  // The UART's side (see UartLine).
  void SetModemControl(bool dtr, bool rts) override;
  void ApplyLineSettings(std::uint16_t divisor, std::uint8_t lineControl) override;
  std::uint8_t ModemStatus() override;
  // A modem's DCD drops unseen until the door reads it; without modem lines the carrier goes only
  // with the other side, which the thread sees.
  bool TellsOfCarrierLoss() const override { return !hasModemLines_ && HostLine::TellsOfCarrierLoss(); }

  // The tty's descriptor.
  int Descriptor() const { return fds_.in; }
  // False for a line without modem lines (a pty).
  bool HasModemLines() const { return hasModemLines_; }

 private:
  TtyLine(int fd, const termios& original, bool hasModemLines, SerialHardware& hardware, int com,
          std::function<void()> onReceive, Filters filters, PollFunction poll);

  // Sets the tty's format to the UART's line control, and says when the tty did not take it.
  void ApplyFormat(std::uint8_t lineControl);
  // Says (at start-up, through the logs) that the line refused a setting.
  void ReportRefused(const std::string& setting, const std::string& reason) const;
  void SetModemLine(int line, bool on);

  const termios original_;
  const bool hasModemLines_;
  bool formatProgrammed_ = false;  // the UART's line control has held a format other than its first
};

}  // namespace pc::linux_host
