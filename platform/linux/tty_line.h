#pragma once
// The line behind a UART on Linux: a tty (a serial port, a USB adapter, or a pty that socat bridges
// to TCP). The UART's divisor and line control become its termios speed and format, DTR and RTS
// become TIOCMBIS/TIOCMBIC, and the modem status comes from TIOCMGET. A pty has no modem lines:
// there CTS is always up and the carrier is there while the other side is open. A receive thread
// moves what the tty receives into the UART and so runs the port's interrupt; it also writes out
// what the UART transmitted, from a small queue, so the door never blocks on a slow caller. The
// thread is woken for output at the end of a burst or when the queue fills past a threshold, so it
// writes in large pieces; a door waiting for room in a full queue is told when there is some.
#include <poll.h>
#include <termios.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/serial_hardware.h"
#include "platform/uart_8250.h"

namespace pc::linux_host {

// A UART line control value (word length, stop bits, parity) as termios control flags.
void ApplyLineControl(termios& settings, std::uint8_t lineControl);

class TtyLine : public UartLine {
 public:
  // How the receive thread waits on the tty: poll(2), or a stand-in a test gives to make it fail.
  using PollFunction = int (*)(pollfd* fds, nfds_t count, int timeoutMs);

  // Opens the tty at path as the line of COMn and starts its receive thread; onReceive runs on
  // that thread after received bytes went in, or the carrier went. Returns nullptr with the reason
  // when path is not a tty that opens.
  static std::unique_ptr<TtyLine> Open(const std::string& path, SerialHardware& hardware, int com,
                                       std::function<void()> onReceive, std::string* reason,
                                       PollFunction poll = ::poll);
  // Lets queued output go out (for a moment at most), stops the thread, puts the tty's settings back
  // (but never with hang-up on close, so DTR stays as the door left it) and closes it.
  ~TtyLine() override;
  TtyLine(const TtyLine&) = delete;
  TtyLine& operator=(const TtyLine&) = delete;

  // The UART's side (see UartLine).
  void Transmit(std::uint8_t byte) override;
  bool TransmitterReady() override;
  void SetModemControl(bool dtr, bool rts) override;
  void ApplyLineSettings(std::uint16_t divisor, std::uint8_t lineControl) override;
  std::uint8_t ModemStatus() override;
  void TransmitBurstEnds() override;
  bool WaitForRoom() override;

  // The tty's descriptor.
  int Descriptor() const { return fd_; }
  // False for a line without modem lines (a pty).
  bool HasModemLines() const { return hasModemLines_; }

 private:
  TtyLine(int fd, int wakeFd, const termios& original, bool hasModemLines, SerialHardware& hardware, int com,
          std::function<void()> onReceive, PollFunction poll);

  void ReceiveLoop();
  // Writes what the tty takes of the transmit queue (on the receive thread, which owns outgoing).
  void WriteQueued(std::string& outgoing);
  bool TransmitQueued() const { return pendingBytes_ > 0; }
  void DiscardOutgoing(std::string& outgoing);
  // The other side is gone: no carrier, nothing more to send.
  void HangUp();
  void WakeThread();
  // Moves the burst under way into the queue for the thread, at once when urgent, else soon; wakes
  // it if it rests.
  void QueueBurst(bool urgent);
  // Tells a door waiting in WaitForRoom to look again.
  void SignalRoom();
  // Says (at start-up, through the logs) that the line refused a setting.
  void ReportRefused(const std::string& setting, const std::string& reason) const;
  void SetModemLine(int line, bool on);

  const int fd_;
  const int wakeFd_;
  const termios original_;
  const bool hasModemLines_;
  SerialHardware& hardware_;
  const int com_;
  const std::function<void()> onReceive_;
  const PollFunction poll_;

  std::atomic<bool> carrier_ = true;
  std::atomic<bool> stopping_ = false;
  std::mutex transmitMutex_;
  std::string burst_;  // bytes the UART sent in the burst under way (touched only under the bus lock)
  std::string transmitQueue_;              // bytes of ended bursts, not yet taken by the thread
  std::atomic<std::size_t> pendingBytes_ = 0;  // those and the ones the thread has yet to write
  std::atomic<bool> discardOutgoing_ = false;
  std::atomic<bool> writeNow_ = false;        // a long burst waits to be written at once
  // How the thread rests: busy (it looks at the queue before it rests again), gathering short bursts
  // (woken early only for a long one), or resting with nothing to write (woken by any burst).
  enum class WriterState { kBusy, kGathering, kResting };
  std::atomic<WriterState> writer_ = WriterState::kBusy;
  std::atomic<bool> roomWanted_ = false;     // a door waits in WaitForRoom
  std::condition_variable room_;             // with transmitMutex_: room in the queue, or a hang-up
  std::thread thread_;
};

}  // namespace pc::linux_host
