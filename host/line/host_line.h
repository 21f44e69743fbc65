#pragma once
// What every line behind a UART on Linux shares, whatever the host descriptor is (a tty, a socket,
// stdin and stdout): a thread that moves received bytes into the UART, and so runs the port's
// interrupt, and writes out what the UART transmitted from a queue, so that the door never blocks
// on a slow or stalled caller; the carrier, which is there until the other side is gone (end of
// input, a reset, EIO, a write error); and the filters between the UART and the descriptor
// (telnet, the caller's character set). The thread is woken for output only when it rests and a
// burst comes, or when the queue grows long; it then gathers for a moment and writes in large
// pieces. The queue holds a fraction of a second of what the caller takes, so that a fast caller
// never waits on it and a slow one is not kept seconds behind; a door waiting for room is told
// when there is some. From the caller's XOFF on, the line hands the descriptor nothing more until
// the caller sends anything else or the door sends again (the door sends nothing while an XOFF
// holds it), so that only what the kernel holds already still goes out. A line kind adds only
// what is its own: how it is opened, the modem lines and line settings of a tty, what is put back
// when it closes.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "pc/serial/caller_line.h"
#include "pc/serial/line_filter.h"
#include "pc/serial/serial_hardware.h"
#include "pc/serial/uart_8250.h"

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
  void TransmitRun(std::span<const std::uint8_t> bytes) override;
  bool TransmitterReady() override;
  void SetModemControl(bool, bool) override {}
  // Keeps the speed the divisor gives: received bytes are taken no faster than it.
  void ApplyLineSettings(std::uint16_t divisor, std::uint8_t lineControl) override;
  std::uint8_t ModemStatus() override;
  void TransmitBurstEnds() override;
  bool WaitForRoom() override;

  // The thread sees the other side go and runs onReceive, which wakes the program.
  bool TellsOfCarrierLoss() const override { return static_cast<bool>(onReceive_); }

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
  // What the thread keeps from one pass to the next.
  struct LoopState;
  // One pass's wait: the descriptors watched, for how long, and what is due when it ends.
  struct Wait;
  // Wire bytes the thread took from the queue and the descriptor has yet to take.
  class Outgoing;

  // The thread: each pass plans its wait, waits, reads what the line's speed allows, hands
  // received bytes to the UART and writes what is due.
  void ReceiveLoop();
  Wait PlanWait(LoopState& state);
  // How the writer waits (see WriterState), into the plan.
  void PlanOutput(LoopState& state, Wait& wait);
  // Reads what came, if the plan let it; false once the other side is gone.
  bool ReadReceived(LoopState& state, const Wait& wait);
  // Hands the UART what it takes of the received bytes (running the port's interrupt), and notes
  // whether the caller's last word was XOFF.
  void HandToUart(LoopState& state);

  // How many bytes one read may take: a few milliseconds of the line's speed, or a whole chunk when
  // no speed was programmed.
  std::size_t ReadAllowance() const;
  // How long the line takes to receive that many bytes at its speed (nothing without one).
  std::chrono::microseconds ReceiveTime(std::size_t bytes) const;
  // The bytes waiting to go out at which the transmitter has no room: a fraction of a second of what
  // the caller has taken of late.
  std::size_t RoomLimit() const;
  // A queue this long is written at once, so that long output goes out as it comes.
  std::size_t WriteNowBytes() const;
  // Counts bytes the descriptor took, for the caller's rate (on the thread); ranDry when it took
  // everything that waited.
  void CountWritten(std::size_t bytes, bool ranDry);
  // Moves the burst under way into the queue for the thread, at once when urgent, else soon; wakes
  // it if it rests.
  void QueueBurst(bool urgent);
  // Writes what the descriptor takes of the queue (on the thread, which owns outgoing).
  void WriteQueued(LoopState& state);
  bool TransmitQueued() const { return pendingBytes_ > 0; }
  void DiscardOutgoing(LoopState& state);
  // The next slice of the door's bytes taken from the queue, through the filters into outgoing
  // (which is empty); the queue is taken first when nothing of the last is left.
  void FilterNextSlice(LoopState& state);
  // Wire bytes for the door's bytes, through every filter outwards, from filter first on.
  std::string Outwards(std::string bytes, std::size_t first = 0);
  // The same into buffers the caller keeps: what the last filter that changes them made, in wire
  // (spare is its other buffer), or the bytes themselves when none from first on does.
  std::string_view ThroughFilters(std::string_view bytes, std::size_t first, std::string& wire, std::string& spare);
  // Received wire bytes through every filter inwards; what a filter owes the caller goes to outgoing.
  std::string Inwards(std::string bytes, Outgoing& outgoing);
  // The same from the filter below `from` on: what a filter let go of its own goes on from there.
  std::string InwardsFrom(std::size_t from, std::string bytes, Outgoing& outgoing);
  // Time passing for the filters that wait: what they let go joins the received bytes (held) and
  // the outgoing ones.
  void TickFilters(LoopState& state);
  // The soonest any filter wants its time hook, in milliseconds; -1 for none.
  int FilterWaitMs() const;
  // What the filters send before any byte of the door's (telnet's offers, then the charset's
  // question), into outgoing.
  void SendFiltersStart(Outgoing& outgoing);
  // Adds wire bytes to outgoing, counted with the bytes waiting: doorBytes of them were counted already.
  void AddOutgoing(Outgoing& outgoing, const std::string& wire, std::size_t doorBytes);
  // Counts wire bytes in the place of the door's bytes they came from (under transmitMutex_).
  void CountWire(std::size_t wireBytes, std::size_t doorBytes);
  // Received bytes through the filters join those the UART has yet to take.
  static void AddHeld(LoopState& state, std::string bytes);
  // The door sends again: output held since the caller's XOFF goes on.
  void LiftOutputHold();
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
  bool outgoingFiltered_ = false;  // a filter may change the door's bytes on their way out

  std::atomic<std::uint16_t> divisor_ = 0;  // the UART's divisor latch, 0 while never programmed
  std::atomic<bool> carrier_ = true;
  std::atomic<bool> stopping_ = false;
  bool stopped_ = false;
  std::mutex transmitMutex_;
  std::string burst_;  // bytes the UART sent in the burst under way (touched only under the bus lock)
  std::string transmitQueue_;                  // bytes of ended bursts, not yet taken by the thread
  std::atomic<std::size_t> pendingBytes_ = 0;  // those and the ones the thread has yet to write
  std::atomic<bool> discardOutgoing_ = false;
  std::atomic<bool> writeNow_ = false;    // a long queue waits to be written at once
  std::atomic<bool> outputHeld_ = false;  // the caller's last word was XOFF, and the door has not sent since
  // How the thread rests: busy (it looks at the queue before it rests again), gathering short bursts
  // (woken early only for a long one), or resting with nothing to write (woken by any burst).
  enum class WriterState { kBusy, kGathering, kResting };
  std::atomic<WriterState> writer_ = WriterState::kBusy;
  std::atomic<std::size_t> roomLimit_;  // see RoomLimit
  std::uint64_t writtenInWindow_ = 0;   // bytes written since windowStart_ (the thread's)
  bool ranDryInWindow_ = false;         // the line had nothing waiting at some time since windowStart_ (the thread's)
  bool firstWindow_ = true;             // no window has been counted yet (the thread's)
  std::chrono::steady_clock::time_point windowStart_ = std::chrono::steady_clock::now();
  std::atomic<bool> roomWanted_ = false;  // a door waits in WaitForRoom
  std::condition_variable room_;          // with transmitMutex_: room in the queue, or a hang-up
  std::thread thread_;
};

}  // namespace pc::linux_host
