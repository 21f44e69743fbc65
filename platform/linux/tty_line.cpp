#include "platform/linux/tty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <span>
#include <string>

#include "platform/linux/tty_speed.h"
#include "platform/log_report.h"
#include "platform/system_log.h"

namespace pc::linux_host {

namespace {

constexpr std::size_t kTransmitQueueBytes = 4096;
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
// While received data waits for the door to enable its interrupt, look again this often.
constexpr int kHeldDataRetryMs = 5;
constexpr auto kCloseDrainLimit = std::chrono::seconds(2);
constexpr auto kCloseDrainStep = std::chrono::milliseconds(5);
constexpr std::uint32_t kDivisorClock = 115200;

constexpr std::array<tcflag_t, 4> kWordLength = {CS5, CS6, CS7, CS8};
constexpr tcflag_t kFormatFlags = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;

int RetryingTcsetattr(int fd, int when, const termios& settings) {
  int result;
  do {
    result = ::tcsetattr(fd, when, &settings);
  } while (result < 0 && errno == EINTR);
  return result;
}

// Raw bytes both ways, the receiver on, modem lines ignored by the kernel (the door watches them
// itself), and no hang-up when the tty closes.
termios RawSettings(const termios& original) {
  termios raw = original;
  ::cfmakeraw(&raw);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  raw.c_cflag |= CLOCAL | CREAD;
  raw.c_cflag &= ~static_cast<tcflag_t>(HUPCL | CRTSCTS);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// A UART line control value in words, as a sysop reads it in a log.
std::string FormatName(std::uint8_t lineControl) {
  std::string parity = "no";
  if (lineControl & uart::kLineControlParityOn) {
    const bool even = (lineControl & uart::kLineControlEvenParity) != 0;
    if (lineControl & uart::kLineControlStickParity) {
      parity = even ? "space" : "mark";
    } else {
      parity = even ? "even" : "odd";
    }
  }
  const int dataBits = 5 + (lineControl & uart::kLineControlWordLengthBits);
  std::string stopBits = "1 stop bit";
  if (lineControl & uart::kLineControlTwoStopBits) stopBits = dataBits == 5 ? "1.5 stop bits" : "2 stop bits";
  return std::to_string(dataBits) + " data bits, " + parity + " parity, " + stopBits;
}

}  // namespace

void ApplyLineControl(termios& settings, std::uint8_t lineControl) {
  settings.c_cflag &= ~kFormatFlags;
  settings.c_cflag |= kWordLength[lineControl & uart::kLineControlWordLengthBits];
  if (lineControl & uart::kLineControlTwoStopBits) settings.c_cflag |= CSTOPB;
  if (lineControl & uart::kLineControlParityOn) {
    settings.c_cflag |= PARENB;
    if ((lineControl & uart::kLineControlEvenParity) == 0) settings.c_cflag |= PARODD;
    if (lineControl & uart::kLineControlStickParity) settings.c_cflag |= CMSPAR;
  }
}

std::unique_ptr<TtyLine> TtyLine::Open(const std::string& path, SerialHardware& hardware, int com,
                                       std::function<void()> onReceive, std::string* reason, PollFunction poll) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return nullptr;
  }
  termios original{};
  if (::tcgetattr(fd, &original) != 0) {
    *reason = "not a terminal device";
    ::close(fd);
    return nullptr;
  }
  if (RetryingTcsetattr(fd, TCSANOW, RawSettings(original)) != 0) {
    *reason = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd < 0) {
    *reason = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  int status = 0;
  const bool hasModemLines = ::ioctl(fd, TIOCMGET, &status) == 0;
  return std::unique_ptr<TtyLine>(
      new TtyLine(fd, wakeFd, original, hasModemLines, hardware, com, std::move(onReceive), poll));
}

TtyLine::TtyLine(int fd, int wakeFd, const termios& original, bool hasModemLines, SerialHardware& hardware,
                 int com, std::function<void()> onReceive, PollFunction poll)
    : fd_(fd),
      wakeFd_(wakeFd),
      original_(original),
      hasModemLines_(hasModemLines),
      hardware_(hardware),
      com_(com),
      onReceive_(std::move(onReceive)),
      poll_(poll),
      thread_([this] { ReceiveLoop(); }) {}

TtyLine::~TtyLine() {
  QueueBurst(true);
  const auto giveUp = std::chrono::steady_clock::now() + kCloseDrainLimit;
  while (carrier_ && TransmitQueued() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(kCloseDrainStep);
  }
  stopping_ = true;
  WakeThread();
  thread_.join();
  termios restored = original_;
  restored.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  RetryingTcsetattr(fd_, TCSADRAIN, restored);
  ::close(fd_);
  ::close(wakeFd_);
}

void TtyLine::Transmit(std::uint8_t byte) {
  // After a hang-up nothing goes out any more: bytes would only fill a queue nobody empties.
  if (!carrier_ || !TransmitterReady()) return;
  burst_ += static_cast<char>(byte);
  if (burst_.size() >= kTransmitWakeBytes) QueueBurst(true);
}

// After a hang-up the line takes everything (and sends none of it), so a door never waits on it.
bool TtyLine::TransmitterReady() { return !carrier_ || pendingBytes_ + burst_.size() < kTransmitQueueBytes; }

void TtyLine::TransmitBurstEnds() { QueueBurst(false); }

void TtyLine::QueueBurst(bool urgent) {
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

bool TtyLine::WaitForRoom() {
  std::unique_lock lock(transmitMutex_);
  roomWanted_ = true;
  // Woken when the queue is half empty, not at every byte of room: the door then fills it again in
  // one burst instead of a byte or two per wake-up.
  room_.wait_for(lock, kRoomWaitLimit,
                 [this] { return pendingBytes_ <= kTransmitRoomBytes || !carrier_ || stopping_; });
  roomWanted_ = false;
  return true;
}

void TtyLine::SignalRoom() {
  if (!roomWanted_.load() || (pendingBytes_ > kTransmitRoomBytes && carrier_)) return;
  // Taking the lock orders this after the waiter's last look at the queue, so the signal is not lost.
  { std::lock_guard guard(transmitMutex_); }
  room_.notify_all();
}

void TtyLine::SetModemLine(int line, bool on) {
  if (!hasModemLines_) return;
  int bits = line;
  ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);
}

void TtyLine::SetModemControl(bool dtr, bool rts) {
  SetModemLine(TIOCM_DTR, dtr);
  SetModemLine(TIOCM_RTS, rts);
}

void TtyLine::ApplyLineSettings(std::uint16_t divisor, std::uint8_t lineControl) {
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0) {
    ReportRefused(FormatName(lineControl), std::strerror(errno));
  } else {
    ApplyLineControl(settings, lineControl);
    const tcflag_t wanted = settings.c_cflag & kFormatFlags;
    // tcsetattr succeeds when any part of a change took, so what the tty took is read back.
    if (RetryingTcsetattr(fd_, TCSANOW, settings) != 0) {
      ReportRefused(FormatName(lineControl), std::strerror(errno));
    } else if (::tcgetattr(fd_, &settings) == 0 && (settings.c_cflag & kFormatFlags) != wanted) {
      ReportRefused(FormatName(lineControl), "it kept another format");
    }
  }
  if (divisor != 0 && !SetTtySpeed(fd_, kDivisorClock / divisor)) {
    ReportRefused(std::to_string(kDivisorClock / divisor) + " bit/s", std::strerror(errno));
  }
}

void TtyLine::ReportRefused(const std::string& setting, const std::string& reason) const {
  const std::string text = "COM" + std::to_string(com_) + ": the line refused " + setting + ": " + reason;
  SystemLog(LogPriority::kWarning, text);
  ReportToLog(text);
}

std::uint8_t TtyLine::ModemStatus() {
  if (!carrier_) return uart::kModemStatusCts;
  if (!hasModemLines_) return uart::kModemStatusCts | uart::kModemStatusDsr | uart::kModemStatusDcd;
  int status = 0;
  if (::ioctl(fd_, TIOCMGET, &status) != 0) return uart::kModemStatusCts;
  std::uint8_t bits = 0;
  if (status & TIOCM_CTS) bits |= uart::kModemStatusCts;
  if (status & TIOCM_DSR) bits |= uart::kModemStatusDsr;
  if (status & TIOCM_RNG) bits |= uart::kModemStatusRing;
  if (status & TIOCM_CAR) bits |= uart::kModemStatusDcd;
  return bits;
}

void TtyLine::WakeThread() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
}

void TtyLine::HangUp() {
  carrier_ = false;
  discardOutgoing_ = true;
  SignalRoom();
  if (onReceive_) onReceive_();
}

void TtyLine::WriteQueued(std::string& outgoing) {
  if (outgoing.empty()) {
    std::lock_guard guard(transmitMutex_);
    outgoing.swap(transmitQueue_);
  }
  if (outgoing.empty()) return;
  const ssize_t written = ::write(fd_, outgoing.data(), outgoing.size());
  if (written > 0) {
    outgoing.erase(0, static_cast<std::size_t>(written));
    pendingBytes_ -= static_cast<std::size_t>(written);
    SignalRoom();
  } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
    discardOutgoing_ = true;  // the tty is gone; the read side notices and drops the carrier
  }
}

// Forgets every byte waiting to go out.
void TtyLine::DiscardOutgoing(std::string& outgoing) {
  std::lock_guard guard(transmitMutex_);
  pendingBytes_ -= outgoing.size() + transmitQueue_.size();
  outgoing.clear();
  transmitQueue_.clear();
  discardOutgoing_ = false;
  room_.notify_all();
}

void TtyLine::ReceiveLoop() {
  std::array<std::uint8_t, kReadChunkBytes> buffer{};
  std::string outgoing;
  std::size_t heldFirst = 0;
  std::size_t heldCount = 0;
  bool uartHolding = false;  // received data waited in the UART when it was last handed bytes
  while (!stopping_) {
    if (discardOutgoing_) DiscardOutgoing(outgoing);
    const bool hungUp = !carrier_;
    short events = 0;
    if (!hungUp && heldCount == 0) events |= POLLIN;
    bool gathering = false;
    bool writing = false;
    if (!hungUp && !outgoing.empty()) {
      events |= POLLOUT;  // what was taken from the queue goes on as the tty allows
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
    std::array<pollfd, 2> fds = {pollfd{wakeFd_, POLLIN, 0}, pollfd{fd_, events, 0}};
    const bool holding = heldCount > 0 || uartHolding;
    const nfds_t watched = events != 0 ? 2 : 1;
    int timeoutMs = holding ? kHeldDataRetryMs : -1;
    if (gathering) timeoutMs = kGatherMs;
    if (writing) timeoutMs = 0;
    const int ready = poll_(fds.data(), watched, timeoutMs);
    if (ready < 0 && errno != EINTR) {
      HangUp();  // the line can no longer be watched: as good as gone
      return;
    }
    writer_ = WriterState::kBusy;

    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t ignored = ::read(wakeFd_, &count, sizeof count);
    }
    // Written: what the tty has room for again, a long burst, and short ones gathered long enough.
    if ((fds[1].revents & POLLOUT) || writing || gathering || writeNow_.exchange(false)) WriteQueued(outgoing);
    // Bytes held back for the UART are never read over: the next read waits until they are taken.
    if (heldCount == 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
      if (count > 0) {
        heldFirst = 0;
        heldCount = static_cast<std::size_t>(count);
      } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
        HangUp();
        continue;
      }
    }
    if (heldCount > 0 || holding) {
      std::size_t taken;
      do {
        taken = hardware_.Receive(com_, std::span(buffer.data() + heldFirst, heldCount));
        heldFirst += taken;
        heldCount -= taken;
      } while (taken > 0 && heldCount > 0);
      // Only this thread hands the UART bytes, so it looks again only after handing some over.
      uartHolding = hardware_.DataWaiting(com_);
      if (onReceive_) onReceive_();
    }
  }
}

}  // namespace pc::linux_host
