#include "platform/line/host_line.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <span>

namespace pc::linux_host {

namespace {

constexpr std::size_t kTransmitQueueBytes = 4096;
// The door sends a byte only once the transmitter said it was ready; a filter that lengthens what it
// passes (the caller's charset in UTF-8) may have pushed the count past the mark since, and the byte
// must still be taken. Only bytes past this many are dropped, which a door never reaches.
constexpr std::size_t kTransmitHardLimit = kTransmitQueueBytes * 16;
// A burst this long goes to the thread before it ends, and a queue this long is written at once, so
// that long output goes out as it comes.
constexpr std::size_t kTransmitWakeBytes = kTransmitQueueBytes / 4;
// Shorter bursts are written this long after the first of them, together with those that follow:
// text sent in many short strings goes out in a few large writes, and a prompt within a millisecond.
constexpr int kGatherMs = 1;
// A door waiting for room is woken once the queue has drained to this.
constexpr std::size_t kTransmitRoomBytes = kTransmitQueueBytes / 2;
// The longest wait for room: inside one timer tick, so the door's time limit sees every tick.
constexpr auto kRoomWaitLimit = std::chrono::milliseconds(50);
constexpr std::size_t kReadChunkBytes = 4096;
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

HostLine::HostLine(HostDescriptors fds, SerialHardware& hardware, int com, std::function<void()> onReceive,
                   Filters filters, PollFunction poll)
    : fds_(fds),
      com_(com),
      wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      hardware_(hardware),
      onReceive_(std::move(onReceive)),
      filters_(std::move(filters)),
      poll_(poll) {}

void HostLine::StartThread() { thread_ = std::thread([this] { ReceiveLoop(); }); }

HostLine::~HostLine() {
  Stop();
  ::close(wakeFd_);
}

void HostLine::Stop() {
  if (stopped_) return;
  stopped_ = true;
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

void HostLine::Transmit(std::uint8_t byte) {
  // After a hang-up nothing goes out any more: bytes would only fill a queue nobody empties.
  if (!carrier_ || pendingBytes_ + burst_.size() >= kTransmitHardLimit) return;
  burst_ += static_cast<char>(byte);
  if (burst_.size() >= kTransmitWakeBytes) QueueBurst(true);
}

// After a hang-up the line takes everything (and sends none of it), so a door never waits on it.
bool HostLine::TransmitterReady() { return !carrier_ || pendingBytes_ + burst_.size() < kTransmitQueueBytes; }

std::uint8_t HostLine::ModemStatus() {
  if (!carrier_) return uart::kModemStatusCts;
  return uart::kModemStatusCts | uart::kModemStatusDsr | uart::kModemStatusDcd;
}

void HostLine::TransmitBurstEnds() { QueueBurst(false); }

void HostLine::QueueBurst(bool urgent) {
  if (burst_.empty()) return;
  if (carrier_) {
    std::lock_guard guard(transmitMutex_);
    transmitQueue_ += burst_;
    pendingBytes_ += burst_.size();  // counted under the lock the writer takes too
    if (transmitQueue_.size() >= kTransmitWakeBytes) urgent = true;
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
                 [this] { return pendingBytes_ <= kTransmitRoomBytes || !carrier_ || stopping_; });
  roomWanted_ = false;
  return true;
}

void HostLine::SignalRoom() {
  if (!roomWanted_.load() || (pendingBytes_ > kTransmitRoomBytes && carrier_)) return;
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

std::string HostLine::Outwards(std::string bytes, std::size_t first) {
  for (std::size_t i = first; i < filters_.size(); ++i) {
    std::string wire;
    filters_[i]->Outgoing(bytes, wire);
    bytes.swap(wire);
  }
  return bytes;
}

std::string HostLine::Inwards(std::string bytes, std::string& outgoing) {
  return InwardsFrom(filters_.size(), std::move(bytes), outgoing);
}

std::string HostLine::InwardsFrom(std::size_t from, std::string bytes, std::string& outgoing) {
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

void HostLine::AddOutgoing(std::string& outgoing, const std::string& wire, std::size_t doorBytes) {
  std::lock_guard guard(transmitMutex_);
  outgoing += wire;
  if (wire.size() >= doorBytes) {
    pendingBytes_ += wire.size() - doorBytes;
  } else {
    pendingBytes_ -= doorBytes - wire.size();
  }
}

void HostLine::TickFilters(std::string& held, std::size_t& heldFirst, std::string& outgoing) {
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    std::string received;
    std::string wire;
    filters_[i]->Tick(received, wire);
    if (!wire.empty()) AddOutgoing(outgoing, Outwards(std::move(wire), i + 1), 0);
    if (received.empty()) continue;
    held.erase(0, heldFirst);
    heldFirst = 0;
    held += InwardsFrom(i, std::move(received), outgoing);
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

void HostLine::SendFiltersStart(std::string& outgoing) {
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

void HostLine::WriteQueued(std::string& outgoing) {
  if (outgoing.empty()) {
    std::string taken;
    {
      std::lock_guard guard(transmitMutex_);
      taken.swap(transmitQueue_);
    }
    if (filters_.empty()) {
      outgoing.swap(taken);
    } else {
      const std::size_t doorBytes = taken.size();
      AddOutgoing(outgoing, Outwards(std::move(taken)), doorBytes);
    }
  }
  if (outgoing.empty()) return;
  const long written = WriteSome(outgoing.data(), outgoing.size());
  if (written > 0) {
    outgoing.erase(0, static_cast<std::size_t>(written));
    pendingBytes_ -= static_cast<std::size_t>(written);
    SignalRoom();
  } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
    HangUp();  // the other side is gone (EPIPE, EIO, a reset)
  }
}

// Forgets every byte waiting to go out.
void HostLine::DiscardOutgoing(std::string& outgoing) {
  std::lock_guard guard(transmitMutex_);
  pendingBytes_ -= outgoing.size() + transmitQueue_.size();
  outgoing.clear();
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

  std::array<char, kReadChunkBytes> buffer{};
  std::string outgoing;
  std::string held;  // received bytes through the filters, not yet taken by the UART
  std::size_t heldFirst = 0;
  bool uartHolding = false;  // received data waited in the UART when it was last handed bytes
  auto nextRead = std::chrono::steady_clock::time_point{};  // the line's speed allows a read from then
  SendFiltersStart(outgoing);
  while (!stopping_) {
    if (discardOutgoing_) DiscardOutgoing(outgoing);
    const bool hungUp = !carrier_;
    const bool heldBack = heldFirst < held.size();
    const auto now = std::chrono::steady_clock::now();
    const bool paced = !hungUp && !heldBack && now < nextRead;
    short inEvents = !hungUp && !heldBack && !paced ? POLLIN : 0;
    short outEvents = 0;
    bool gathering = false;
    bool writing = false;
    if (!hungUp && !outgoing.empty()) {
      outEvents = POLLOUT;  // what was taken from the queue goes on as the descriptor allows
    } else if (!hungUp) {
      writer_ = WriterState::kGathering;
      if (writeNow_.exchange(false)) {
        writing = true;
      } else if (TransmitQueued()) {
        gathering = true;
      } else {
        writer_ = WriterState::kResting;
        gathering = TransmitQueued();  // a burst queued meanwhile, which may not have woken the thread
      }
      if (writing) writer_ = WriterState::kBusy;
    }
    std::array<pollfd, 3> fds = {pollfd{wakeFd_, POLLIN, 0}, Watch(fds_.in, inEvents), Watch(fds_.out, outEvents)};
    if (paced) fds[1] = pollfd{fds_.in, 0, 0};  // a hang-up still shows while the line's speed holds reads back
    const bool holding = heldBack || uartHolding;
    int timeoutMs = holding ? kHeldDataRetryMs : -1;
    if (gathering) timeoutMs = kGatherMs;
    if (writing) timeoutMs = 0;
    if (paced) {
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextRead - now);
      const int paceMs = static_cast<int>(wait.count());
      if (timeoutMs < 0 || paceMs < timeoutMs) timeoutMs = paceMs;
    }
    // A filter that waits (the charset probe) is looked at again when its wait is over.
    const int filterWait = FilterWaitMs();
    if (filterWait >= 0 && (timeoutMs < 0 || filterWait < timeoutMs)) timeoutMs = filterWait;
    const int ready = poll_(fds.data(), fds.size(), timeoutMs);
    if (ready < 0 && errno != EINTR) {
      HangUp();  // the line can no longer be watched: as good as gone
      return;
    }
    writer_ = WriterState::kBusy;
    if (!filters_.empty()) TickFilters(held, heldFirst, outgoing);

    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t ignored = ::read(wakeFd_, &count, sizeof count);
    }
    // Written: what the descriptor has room for again, a long burst, and short ones gathered long
    // enough. An error on it (the reader of a pipe gone) shows on the write.
    if ((fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) || writing || gathering || writeNow_.exchange(false)) {
      WriteQueued(outgoing);
    }
    // Bytes held back for the UART are never read over: the next read waits until they are taken.
    if (!heldBack && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      const long count = ReadSome(buffer.data(), ReadAllowance());
      if (count > 0) {
        nextRead = std::max(nextRead, std::chrono::steady_clock::now()) +
                   ReceiveTime(static_cast<std::size_t>(count));
        // After what a filter let go at this pass's time hook, if anything.
        held.erase(0, heldFirst);
        heldFirst = 0;
        held += Inwards(std::string(buffer.data(), static_cast<std::size_t>(count)), outgoing);
      } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
        HangUp();
        continue;
      }
    }
    if (heldFirst < held.size() || holding) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(held.data());
      std::size_t taken;
      do {
        taken = hardware_.Receive(com_, std::span(bytes + heldFirst, held.size() - heldFirst));
        heldFirst += taken;
      } while (taken > 0 && heldFirst < held.size());
      // Only this thread hands the UART bytes, so it looks again only after handing some over.
      uartHolding = hardware_.DataWaiting(com_);
      if (onReceive_) onReceive_();
    }
  }
}

}  // namespace pc::linux_host
