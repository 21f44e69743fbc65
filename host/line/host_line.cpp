#include "host/line/host_line.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <span>

#include "pc/text/ascii.h"

namespace pc::linux_host {

namespace {

// Bytes waiting to go out at which the transmitter has no room: what the caller took in a quarter
// of a second of late, within these bounds (and the first, until that is known). A fast caller
// never makes the door wait on a short queue, and a slow one is not kept seconds behind the door by
// a long one.
constexpr std::size_t kOpenQueueBytes = 64 * 1024;
constexpr std::size_t kMostQueueBytes = 512 * 1024;  // for a caller who takes 2 MB a second or more
constexpr std::size_t kLeastQueueBytes = 4096;
constexpr std::uint64_t kQueueRateDivisor = 4;  // a quarter of a second of what the caller takes
// How long the writes are counted over before the queue's length is set anew, or how many queues'
// worth of bytes, whichever comes first: a fast caller's short queue grows within a millisecond of
// output, not after the first tenth of a second of it (a slow one told a long queue from what the
// kernel's buffer took at once is held up, and told its rate, a tenth of a second later).
constexpr auto kRateWindow = std::chrono::milliseconds(100);
constexpr std::uint64_t kRateWindowQueues = 4;
// The door sends a byte only once the transmitter said it was ready; a filter that lengthens what it
// passes (the caller's charset in UTF-8) may have pushed the count past the mark since, and the byte
// must still be taken. Only bytes past this many are dropped, which a door never reaches.
constexpr std::size_t kTransmitHardLimit = kMostQueueBytes * 16;
// Bursts are written this long after the first of them, together with those that follow: text
// sent in many short strings goes out in a few large writes, and a prompt within a millisecond.
constexpr int kGatherMs = 1;
// The longest wait for room: well inside the door's limit of about a second for one character, so
// that a stalled caller still costs it a character a second, and no more wake-ups than that needs.
constexpr auto kRoomWaitLimit = std::chrono::milliseconds(250);
constexpr std::size_t kReadChunkBytes = 4096;
// The door's bytes taken through the filters at a time (see LoopState::unfiltered).
constexpr std::size_t kFilterSliceBytes = 32 * 1024;
// Received bytes are taken no faster than the programmed line speed (a pty or a socket has none of
// its own, and a flooding caller would otherwise cost a processor): a read takes about this long
// of the line's bytes, and at least a FIFO's worth.
constexpr int kPaceStepMs = 10;
constexpr std::size_t kLeastReadBytes = 16;
constexpr std::uint32_t kBitsPerCharacter = 10;  // start bit, 8 data bits, stop bit
// While received data waits for the door to enable its interrupt, look again this often.
constexpr int kHeldDataRetryMs = 5;
constexpr auto kCloseDrainLimit = std::chrono::seconds(2);
constexpr auto kCloseDrainStep = std::chrono::milliseconds(5);

// The descriptor a poll entry is for, or -1 (which poll passes over) when there is none.
pollfd Watch(int fd, short events) { return pollfd{events != 0 ? fd : -1, events, 0}; }

}  // namespace

// Wire bytes taken from the queue that the descriptor has yet to take. What a write took is passed
// over, not moved out of the way: a descriptor that takes a long queue a little at a time (a pty)
// would otherwise have the rest moved down after every write.
class HostLine::Outgoing {
 public:
  bool empty() const { return first_ == bytes_.size(); }
  std::size_t size() const { return bytes_.size() - first_; }
  const char* data() const { return bytes_.data() + first_; }
  void Append(std::string_view wire) {
    if (first_ > 0) {
      bytes_.erase(0, first_);
      first_ = 0;
    }
    bytes_ += wire;
  }
  // Takes the queue whole while nothing is left to write; the queue keeps this one's room, so that
  // it does not grow from nothing again while the door fills it.
  void TakeWhole(std::string& queue) {
    bytes_.clear();
    first_ = 0;
    bytes_.swap(queue);
  }
  void Consume(std::size_t count) {
    first_ += count;
    if (first_ == bytes_.size()) clear();
  }
  void clear() {
    bytes_.clear();
    first_ = 0;
  }

 private:
  std::string bytes_;
  std::size_t first_ = 0;  // of bytes_, the first not yet written
};

struct HostLine::LoopState {
  std::array<char, kReadChunkBytes> buffer{};
  Outgoing outgoing;
  // On a line whose filters change the door's bytes: the queue taken, the door's bytes of it not yet
  // through the filters, which take a slice at a time (a fast caller's queue is long, and its wire
  // in one piece would be a fresh stretch of memory far larger than a cache).
  Outgoing unfiltered;
  std::string filtered;  // a slice through the filters, then outgoing's room
  std::string spare;     // the filters' other buffer
  std::string held;           // received bytes through the filters, not yet taken by the UART
  std::size_t heldFirst = 0;  // of held, the first the UART has not taken
  bool uartHolding = false;   // received data waited in the UART when it was last handed bytes
  std::chrono::steady_clock::time_point nextRead{};  // the line's speed allows a read from then
};

struct HostLine::Wait {
  std::array<pollfd, 3> fds{};  // the wake-up, the input and the output descriptor
  int timeoutMs = -1;
  bool writeDue = false;  // the queue is written when the wait ends, whatever it saw
  bool mayRead = false;   // the input is read if it has something
};

HostLine::HostLine(HostDescriptors fds, SerialHardware& hardware, int com, std::function<void()> onReceive,
                   Filters filters, PollFunction poll)
    : fds_(fds),
      com_(com),
      wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      hardware_(hardware),
      onReceive_(std::move(onReceive)),
      filters_(std::move(filters)),
      poll_(poll) {
  roomLimit_ = kOpenQueueBytes;  // until the caller's rate is known
  outgoingFiltered_ = std::any_of(filters_.begin(), filters_.end(),
                                  [](const auto& filter) { return !filter->PassesOutgoingAsTheyAre(); });
}

void HostLine::StartThread() { thread_ = std::thread([this] { ReceiveLoop(); }); }

HostLine::~HostLine() {
  Stop();
  ::close(wakeFd_);
}

void HostLine::Stop() {
  if (stopped_) return;
  stopped_ = true;
  outputHeld_ = false;  // the door is closing: what it sent goes, whatever the caller said last
  QueueBurst(true);
  const auto giveUp = std::chrono::steady_clock::now() + kCloseDrainLimit;
  while (carrier_ && TransmitQueued() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(kCloseDrainStep);
  }
  stopping_ = true;
  WakeThread();
  if (thread_.joinable()) thread_.join();
}

void HostLine::ApplyLineSettings(std::uint16_t divisor, std::uint8_t) {
  if (divisor != 0) divisor_ = divisor;
}

std::size_t HostLine::ReadAllowance() const {
  const std::uint32_t divisor = divisor_;
  if (divisor == 0) return kReadChunkBytes;
  const std::size_t perStep = uart::kDivisorClock / divisor / kBitsPerCharacter * kPaceStepMs / 1000;
  return std::clamp(perStep, kLeastReadBytes, kReadChunkBytes);
}

std::chrono::microseconds HostLine::ReceiveTime(std::size_t bytes) const {
  const std::uint64_t divisor = divisor_;
  return std::chrono::microseconds(bytes * kBitsPerCharacter * divisor * 1000000 / uart::kDivisorClock);
}

long HostLine::ReadSome(char* buffer, std::size_t size) { return ::read(fds_.in, buffer, size); }

long HostLine::WriteSome(const char* bytes, std::size_t size) { return ::write(fds_.out, bytes, size); }

void HostLine::Transmit(std::uint8_t byte) { TransmitRun(std::span(&byte, 1)); }

void HostLine::TransmitRun(std::span<const std::uint8_t> bytes) {
  // After a hang-up nothing goes out any more: bytes would only fill a queue nobody empties.
  if (!carrier_ || pendingBytes_ + burst_.size() + bytes.size() > kTransmitHardLimit) return;
  if (outputHeld_) LiftOutputHold();
  burst_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (burst_.size() >= WriteNowBytes()) QueueBurst(true);
}

void HostLine::LiftOutputHold() {
  outputHeld_ = false;
  // The thread rests while output is held; what was queued before the XOFF goes on now.
  if (writer_.exchange(WriterState::kBusy) != WriterState::kBusy) WakeThread();
}

std::size_t HostLine::RoomLimit() const { return roomLimit_; }

// Half the room: a door that goes on sending then never waits for the write.
std::size_t HostLine::WriteNowBytes() const { return roomLimit_ / 2; }

void HostLine::CountWritten(std::size_t bytes, bool ranDry) {
  writtenInWindow_ += bytes;
  ranDryInWindow_ = ranDryInWindow_ || ranDry;
  const auto now = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - windowStart_);
  if ((elapsed < kRateWindow && writtenInWindow_ < kRateWindowQueues * roomLimit_) || elapsed.count() == 0) return;
  const std::uint64_t perSecond = writtenInWindow_ * 1000000 / static_cast<std::uint64_t>(elapsed.count());
  const std::size_t measured =
      std::clamp<std::uint64_t>(perSecond / kQueueRateDivisor, kLeastQueueBytes, kMostQueueBytes);
  // A window in which the line ran dry (at its start or since) timed the door as much as the
  // caller: a door that paused at a prompt sent little, however fast the caller takes it. The
  // caller took all it was given, at least that fast, so such a window may only lengthen the
  // queue; only a window the caller held up all through says how fast it takes. The first window
  // sets the queue whatever it saw: a caller not yet seen to take more than the door's first
  // words is taken for a slow one, and is not given a long queue before its first listing.
  const bool lengthenOnly = ranDryInWindow_ && !firstWindow_;
  roomLimit_ = lengthenOnly ? std::max<std::size_t>(roomLimit_, measured) : measured;
  firstWindow_ = false;
  writtenInWindow_ = 0;
  ranDryInWindow_ = ranDry;
  windowStart_ = now;
}

// After a hang-up the line takes everything (and sends none of it), so a door never waits on it.
bool HostLine::TransmitterReady() { return !carrier_ || pendingBytes_ + burst_.size() < RoomLimit(); }

std::uint8_t HostLine::ModemStatus() {
  if (!carrier_) return uart::kModemStatusCts;
  return uart::kModemStatusCts | uart::kModemStatusDsr | uart::kModemStatusDcd;
}

void HostLine::TransmitBurstEnds() { QueueBurst(false); }

void HostLine::QueueBurst(bool urgent) {
  if (burst_.empty()) return;
  if (carrier_) {
    std::lock_guard guard(transmitMutex_);
    pendingBytes_ += burst_.size();  // counted under the lock the writer takes too
    // An empty queue (the thread took the last one whole) trades buffers with the burst instead
    // of taking a copy of it.
    if (transmitQueue_.empty()) {
      transmitQueue_.swap(burst_);
    } else {
      transmitQueue_ += burst_;
    }
    if (transmitQueue_.size() >= WriteNowBytes()) urgent = true;
  }
  burst_.clear();
  // The thread says how it rests before it looks at the queue a last time, and bytes are counted
  // before that is looked at: one of the two always sees the other.
  if (urgent) {
    writeNow_ = true;
    if (writer_.exchange(WriterState::kBusy) != WriterState::kBusy) WakeThread();
  } else {
    WriterState resting = WriterState::kResting;
    if (writer_.compare_exchange_strong(resting, WriterState::kBusy)) WakeThread();
  }
}

bool HostLine::WaitForRoom() {
  std::unique_lock lock(transmitMutex_);
  roomWanted_ = true;
  // Woken when the queue is half empty, not at every byte of room: the door then fills it again in
  // one burst instead of a byte or two per wake-up.
  room_.wait_for(lock, kRoomWaitLimit,
                 [this] { return pendingBytes_ <= RoomLimit() / 2 || !carrier_ || stopping_; });
  roomWanted_ = false;
  return true;
}

void HostLine::SignalRoom() {
  if (!roomWanted_.load() || (pendingBytes_ > RoomLimit() / 2 && carrier_)) return;
  // Taking the lock orders this after the waiter's last look at the queue, so the signal is not lost.
  { std::lock_guard guard(transmitMutex_); }
  room_.notify_all();
}

void HostLine::WakeThread() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
}

void HostLine::HangUp() {
  carrier_ = false;
  discardOutgoing_ = true;
  SignalRoom();
  if (onReceive_) onReceive_();
}

std::string_view HostLine::ThroughFilters(std::string_view bytes, std::size_t first, std::string& wire,
                                          std::string& spare) {
  for (std::size_t i = first; i < filters_.size(); ++i) {
    if (filters_[i]->PassesOutgoingAsTheyAre()) continue;
    spare.clear();
    // Room for what the filters make of the bytes as a rule (a box glyph in UTF-8 is three), so
    // that the wire is not copied as it grows.
    spare.reserve(bytes.size() * 2);
    filters_[i]->Outgoing(bytes, spare);
    wire.swap(spare);
    bytes = wire;
  }
  return bytes;
}

std::string HostLine::Outwards(std::string bytes, std::size_t first) {
  std::string wire;
  std::string spare;
  return std::string(ThroughFilters(bytes, first, wire, spare));
}

std::string HostLine::Inwards(std::string bytes, Outgoing& outgoing) {
  return InwardsFrom(filters_.size(), std::move(bytes), outgoing);
}

std::string HostLine::InwardsFrom(std::size_t from, std::string bytes, Outgoing& outgoing) {
  for (std::size_t i = from; i-- > 0;) {
    std::string received;
    std::string reply;
    filters_[i]->Incoming(bytes, received, reply);
    // A filter's own answer passes the filters between it and the wire.
    if (!reply.empty()) AddOutgoing(outgoing, Outwards(std::move(reply), i + 1), 0);
    bytes.swap(received);
  }
  return bytes;
}

void HostLine::AddOutgoing(Outgoing& outgoing, const std::string& wire, std::size_t doorBytes) {
  std::lock_guard guard(transmitMutex_);
  outgoing.Append(wire);
  CountWire(wire.size(), doorBytes);
}

void HostLine::CountWire(std::size_t wireBytes, std::size_t doorBytes) {
  if (wireBytes >= doorBytes) {
    pendingBytes_ += wireBytes - doorBytes;
  } else {
    pendingBytes_ -= doorBytes - wireBytes;
  }
}

void HostLine::AddHeld(LoopState& state, std::string bytes) {
  state.held.erase(0, state.heldFirst);
  state.heldFirst = 0;
  state.held += bytes;
}

void HostLine::TickFilters(LoopState& state) {
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    std::string received;
    std::string wire;
    filters_[i]->Tick(received, wire);
    if (!wire.empty()) AddOutgoing(state.outgoing, Outwards(std::move(wire), i + 1), 0);
    if (!received.empty()) AddHeld(state, InwardsFrom(i, std::move(received), state.outgoing));
  }
}

int HostLine::FilterWaitMs() const {
  int soonest = -1;
  for (const auto& filter : filters_) {
    const int wait = filter->MsUntilTick();
    if (wait >= 0 && (soonest < 0 || wait < soonest)) soonest = wait;
  }
  return soonest;
}

void HostLine::SendFiltersStart(Outgoing& outgoing) {
  std::string wire;
  // From the wire's side in: telnet's offers go before the charset's question, so that a telnet
  // client has left line mode by the time the terminal answers.
  for (std::size_t i = filters_.size(); i-- > 0;) {
    std::string own;
    filters_[i]->Start(own);
    wire += Outwards(std::move(own), i + 1);
  }
  if (!wire.empty()) AddOutgoing(outgoing, wire, 0);
}

void HostLine::WriteQueued(LoopState& state) {
  Outgoing& outgoing = state.outgoing;
  if (outgoing.empty() && !outgoingFiltered_) {
    std::lock_guard guard(transmitMutex_);
    outgoing.TakeWhole(transmitQueue_);
  } else if (outgoing.empty()) {
    FilterNextSlice(state);
  }
  if (outgoing.empty()) return;
  const long written = WriteSome(outgoing.data(), outgoing.size());
  if (written > 0) {
    outgoing.Consume(static_cast<std::size_t>(written));
    pendingBytes_ -= static_cast<std::size_t>(written);
    CountWritten(static_cast<std::size_t>(written), !TransmitQueued());
    SignalRoom();
  } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
    HangUp();  // the other side is gone (EPIPE, EIO, a reset)
  }
}

void HostLine::FilterNextSlice(LoopState& state) {
  std::unique_lock lock(transmitMutex_);
  if (state.unfiltered.empty()) state.unfiltered.TakeWhole(transmitQueue_);
  const std::size_t doorBytes = std::min(state.unfiltered.size(), kFilterSliceBytes);
  if (doorBytes == 0) return;
  // The filters run outside the lock, in buffers that keep their room from one slice to the next.
  lock.unlock();
  std::string& wire = state.filtered;
  const std::string_view filtered =
      ThroughFilters(std::string_view(state.unfiltered.data(), doorBytes), 0, wire, state.spare);
  if (filtered.data() != wire.data()) wire.assign(filtered);  // no filter changed them after all
  lock.lock();
  state.unfiltered.Consume(doorBytes);
  CountWire(wire.size(), doorBytes);
  state.outgoing.TakeWhole(wire);
}

// Forgets every byte waiting to go out.
void HostLine::DiscardOutgoing(LoopState& state) {
  std::lock_guard guard(transmitMutex_);
  pendingBytes_ -= state.outgoing.size() + state.unfiltered.size() + transmitQueue_.size();
  state.outgoing.clear();
  state.unfiltered.clear();
  transmitQueue_.clear();
  discardOutgoing_ = false;
  room_.notify_all();
}

void HostLine::ReceiveLoop() {
  // A write to a caller who has gone is an error to notice, not a signal that ends the door.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

  LoopState state;
  SendFiltersStart(state.outgoing);
  while (!stopping_) {
    if (discardOutgoing_) DiscardOutgoing(state);
    Wait wait = PlanWait(state);
    if (poll_(wait.fds.data(), wait.fds.size(), wait.timeoutMs) < 0 && errno != EINTR) {
      HangUp();  // the line can no longer be watched: as good as gone
      return;
    }
    writer_ = WriterState::kBusy;
    if (!filters_.empty()) TickFilters(state);
    if (wait.fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t ignored = ::read(wakeFd_, &count, sizeof count);
    }
    if (!ReadReceived(state, wait)) {
      HangUp();
      continue;
    }
    // Before anything is written: a caller's XOFF that came meanwhile holds it.
    HandToUart(state);
    // An error on the output (the reader of a pipe gone) shows on the write.
    const bool writable = (wait.fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
    if (!outputHeld_ && (writable || wait.writeDue || writeNow_.exchange(false))) WriteQueued(state);
  }
}

HostLine::Wait HostLine::PlanWait(LoopState& state) {
  Wait wait;
  wait.fds = {pollfd{wakeFd_, POLLIN, 0}, Watch(-1, 0), Watch(-1, 0)};
  const bool heldBack = state.heldFirst < state.held.size();
  const auto now = std::chrono::steady_clock::now();
  // Bytes held back for the UART are never read over: the next read waits until they are taken.
  if (carrier_ && !heldBack) {
    if (now < state.nextRead) {
      // The line's speed holds reads back; a hang-up still shows meanwhile.
      wait.fds[1] = pollfd{fds_.in, 0, 0};
      const auto paceMs = std::chrono::ceil<std::chrono::milliseconds>(state.nextRead - now).count();
      wait.timeoutMs = static_cast<int>(paceMs);
    } else {
      wait.fds[1] = Watch(fds_.in, POLLIN);
      wait.mayRead = true;
    }
  }
  // Received data the door has yet to take (its interrupt disabled) is offered again soon.
  if ((heldBack || state.uartHolding) && (wait.timeoutMs < 0 || kHeldDataRetryMs < wait.timeoutMs)) {
    wait.timeoutMs = kHeldDataRetryMs;
  }
  PlanOutput(state, wait);
  // A filter that waits (the charset probe) is looked at again when its wait is over.
  const int filterWait = FilterWaitMs();
  if (filterWait >= 0 && (wait.timeoutMs < 0 || filterWait < wait.timeoutMs)) wait.timeoutMs = filterWait;
  return wait;
}

void HostLine::PlanOutput(LoopState& state, Wait& wait) {
  if (!carrier_) return;
  if ((!state.outgoing.empty() || !state.unfiltered.empty()) && !outputHeld_) {
    wait.fds[2] = Watch(fds_.out, POLLOUT);  // what was taken from the queue goes on as the descriptor allows
    return;
  }
  // The thread says how it rests before it looks at the queue and the hold a last time, and the door
  // queues bytes (or lifts the hold) before it looks at that: one of the two always sees the other.
  writer_ = WriterState::kGathering;
  if (writeNow_.exchange(false) && !outputHeld_) {
    writer_ = WriterState::kBusy;
    wait.writeDue = true;
    wait.timeoutMs = 0;
    return;
  }
  if (!TransmitQueued() || outputHeld_) {
    writer_ = WriterState::kResting;
    if (!TransmitQueued() || outputHeld_) return;
  }
  wait.writeDue = true;
  if (wait.timeoutMs < 0 || kGatherMs < wait.timeoutMs) wait.timeoutMs = kGatherMs;
}

bool HostLine::ReadReceived(LoopState& state, const Wait& wait) {
  if (!wait.mayRead || (wait.fds[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return true;
  const long count = ReadSome(state.buffer.data(), ReadAllowance());
  if (count > 0) {
    const auto bytes = static_cast<std::size_t>(count);
    state.nextRead = std::max(state.nextRead, std::chrono::steady_clock::now()) + ReceiveTime(bytes);
    // After what a filter let go at this pass's time hook, if anything.
    AddHeld(state, Inwards(std::string(state.buffer.data(), bytes), state.outgoing));
    return true;
  }
  return count < 0 && (errno == EAGAIN || errno == EINTR);
}

void HostLine::HandToUart(LoopState& state) {
  if (state.heldFirst == state.held.size() && !state.uartHolding) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(state.held.data());
  const std::size_t first = state.heldFirst;
  std::size_t taken;
  do {
    taken = hardware_.Receive(com_, std::span(bytes + state.heldFirst, state.held.size() - state.heldFirst));
    state.heldFirst += taken;
  } while (taken > 0 && state.heldFirst < state.held.size());
  // The port's interrupt has run: a door that keeps XON/XOFF knows of an XOFF by now, and sends
  // nothing until the caller's next byte (or a sysop's key) lets it.
  if (state.heldFirst > first) {
    outputHeld_ = bytes[state.heldFirst - 1] == ascii::kXoff;
  }
  // Only this thread hands the UART bytes, so it looks again only after handing some over.
  state.uartHolding = hardware_.DataWaiting(com_);
  if (onReceive_) onReceive_();
}

}  // namespace pc::linux_host
