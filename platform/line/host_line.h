#pragma once
// What every line behind a UART on Linux shares, whatever the host descriptor is (a tty, a socket,
// stdin and stdout): a thread that moves received bytes into the UART, and so runs the port's
// interrupt, and writes out what the UART transmitted from a small queue, so that the door never
// blocks on a slow or stalled caller; the carrier, which is there until the other side is gone
// (end of input, a reset, EIO, a write error); and the filters between the UART and the
// descriptor (telnet, the caller's character set). The thread is woken for output at the end of a
// burst or when the queue fills past a threshold, so it writes in large pieces; a door waiting for
// room in a full queue is told when there is some. A line kind adds only what is its own: how it
// is opened, the modem lines and line settings of a tty, what is put back when it closes.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/line/caller_line.h"
#include "platform/line_filters/line_filter.h"
#include "platform/serial/serial_hardware.h"
#include "platform/serial/uart_8250.h"

namespace pc::linux_host {

// The descriptors of a line: the same one both ways, or two (stdin and stdout).
struct HostDescriptors {
  int in = -1;
  int out = -1;
};

class HostLine : public UartLine {
 public:
  using Filters = CallerLine::Filters;
  // How the thread waits on the descriptors: poll(2), or a stand-in a test gives to make it fail.
  using PollFunction = int (*)(pollfd* fds, nfds_t count, int timeoutMs);

  // Lets queued output go out (for a moment at most) and stops the thread; a line kind calls
  // Stop first in its own destructor, before it puts its descriptor back.
  ~HostLine() override;
  HostLine(const HostLine&) = delete;
  HostLine& operator=(const HostLine&) = delete;

  // The UART's side (see UartLine). Without modem lines CTS is always up, and DSR and DCD are up
  // while the carrier is there.
  void Transmit(std::uint8_t byte) override;
  bool TransmitterReady() override;
  void SetModemControl(bool, bool) override {}
  // Keeps the speed the divisor gives: received bytes are taken no faster than it.
  void ApplyLineSettings(std::uint16_t divisor, std::uint8_t lineControl) override;
  std::uint8_t ModemStatus() override;
  void TransmitBurstEnds() override;
  bool WaitForRoom() override;

  // False once the other side has gone.
  bool Carrier() const { return carrier_; }

 protected:
  // Takes the descriptors (a line kind closes them, after Stop); onReceive runs on the thread
  // after received bytes went in, or the carrier went.
  HostLine(HostDescriptors fds, SerialHardware& hardware, int com, std::function<void()> onReceive,
           Filters filters, PollFunction poll = ::poll);

  // Starts the thread: called once the line kind is whole, since the thread calls its ReadSome.
  void StartThread();

  // Lets queued output go out for a moment at most, then ends the thread; only the first call acts.
  void Stop();

  // One read or write of the descriptors that never blocks: the count, 0 at the end of input, or
  // -1 with errno. A socket asks for it per call, leaving the host's descriptor as it was.
  virtual long ReadSome(char* buffer, std::size_t size);
  virtual long WriteSome(const char* bytes, std::size_t size);

  const HostDescriptors fds_;
  const int com_;

 private:
  void ReceiveLoop();
  // How many bytes one read may take: a few milliseconds of the line's speed, or a whole chunk when
  // no speed was programmed.
  std::size_t ReadAllowance() const;
  // How long the line takes to receive that many bytes at its speed (nothing without one).
  std::chrono::microseconds ReceiveTime(std::size_t bytes) const;
  // Moves the burst under way into the queue for the thread, at once when urgent, else soon; wakes
  // it if it rests.
  void QueueBurst(bool urgent);
  // Writes what the descriptor takes of the queue (on the thread, which owns outgoing).
  void WriteQueued(std::string& outgoing);
  bool TransmitQueued() const { return pendingBytes_ > 0; }
  void DiscardOutgoing(std::string& outgoing);
  // Wire bytes for the door's bytes, through every filter outwards, from filter first on.
  std::string Outwards(std::string bytes, std::size_t first = 0);
  // Received wire bytes through every filter inwards; what a filter owes the caller goes to outgoing.
  std::string Inwards(std::string bytes, std::string& outgoing);
  // The same from the filter below `from` on: what a filter let go of its own goes on from there.
  std::string InwardsFrom(std::size_t from, std::string bytes, std::string& outgoing);
  // Time passing for the filters that wait: what they let go joins the received bytes (held) and
  // the outgoing ones.
  void TickFilters(std::string& held, std::size_t& heldFirst, std::string& outgoing);
  // The soonest any filter wants its time hook, in milliseconds; -1 for none.
  int FilterWaitMs() const;
  // What the filters send before any byte of the door's (telnet's offers, then the charset's
  // question), into outgoing.
  void SendFiltersStart(std::string& outgoing);
  // Adds wire bytes to outgoing, counted with the bytes waiting: doorBytes of them were counted already.
  void AddOutgoing(std::string& outgoing, const std::string& wire, std::size_t doorBytes);
  // The other side is gone: no carrier, nothing more to send.
  void HangUp();
  void WakeThread();
  // Tells a door waiting in WaitForRoom to look again.
  void SignalRoom();

  const int wakeFd_;
  SerialHardware& hardware_;
  const std::function<void()> onReceive_;
  Filters filters_;
  const PollFunction poll_;

  std::atomic<std::uint16_t> divisor_ = 0;  // the UART's divisor latch, 0 while never programmed
  std::atomic<bool> carrier_ = true;
  std::atomic<bool> stopping_ = false;
  bool stopped_ = false;
  std::mutex transmitMutex_;
  std::string burst_;  // bytes the UART sent in the burst under way (touched only under the bus lock)
  std::string transmitQueue_;                  // bytes of ended bursts, not yet taken by the thread
  std::atomic<std::size_t> pendingBytes_ = 0;  // those and the ones the thread has yet to write
  std::atomic<bool> discardOutgoing_ = false;
  std::atomic<bool> writeNow_ = false;  // a long burst waits to be written at once
  // How the thread rests: busy (it looks at the queue before it rests again), gathering short bursts
  // (woken early only for a long one), or resting with nothing to write (woken by any burst).
  enum class WriterState { kBusy, kGathering, kResting };
  std::atomic<WriterState> writer_ = WriterState::kBusy;
  std::atomic<bool> roomWanted_ = false;  // a door waits in WaitForRoom
  std::condition_variable room_;          // with transmitMutex_: room in the queue, or a hang-up
  std::thread thread_;
};

}  // namespace pc::linux_host
