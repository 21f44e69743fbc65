#include "platform/linux/tty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <span>

#include "platform/linux/tty_speed.h"

namespace pc::linux_host {

namespace {

constexpr std::size_t kTransmitQueueBytes = 4096;
constexpr std::size_t kReadChunkBytes = 4096;
// While received data waits for the door to enable its interrupt, look again this often.
constexpr int kHeldDataRetryMs = 5;
constexpr auto kCloseDrainLimit = std::chrono::seconds(2);
constexpr auto kCloseDrainStep = std::chrono::milliseconds(5);
constexpr std::uint32_t kDivisorClock = 115200;

constexpr std::array<tcflag_t, 4> kWordLength = {CS5, CS6, CS7, CS8};
constexpr std::uint8_t kWordLengthBits = 0x03;
constexpr std::uint8_t kTwoStopBits = 0x04;
constexpr std::uint8_t kParityOn = 0x08;
constexpr std::uint8_t kEvenParity = 0x10;
constexpr std::uint8_t kStickParity = 0x20;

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

}  // namespace

void ApplyLineControl(termios& settings, std::uint8_t lineControl) {
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  settings.c_cflag |= kWordLength[lineControl & kWordLengthBits];
  if (lineControl & kTwoStopBits) settings.c_cflag |= CSTOPB;
  if (lineControl & kParityOn) {
    settings.c_cflag |= PARENB;
    if ((lineControl & kEvenParity) == 0) settings.c_cflag |= PARODD;
    if (lineControl & kStickParity) settings.c_cflag |= CMSPAR;
  }
}

std::unique_ptr<TtyLine> TtyLine::Open(const std::string& path, SerialHardware& hardware, int com,
                                       std::function<void()> onReceive, std::string* reason,
                                       std::unique_ptr<LineFilter> filter) {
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
      new TtyLine(fd, wakeFd, original, hasModemLines, hardware, com, std::move(onReceive), std::move(filter)));
}

TtyLine::TtyLine(int fd, int wakeFd, const termios& original, bool hasModemLines, SerialHardware& hardware,
                 int com, std::function<void()> onReceive, std::unique_ptr<LineFilter> filter)
    : fd_(fd),
      wakeFd_(wakeFd),
      original_(original),
      hasModemLines_(hasModemLines),
      hardware_(hardware),
      com_(com),
      onReceive_(std::move(onReceive)),
      filter_(std::move(filter)),
      thread_([this] { ReceiveLoop(); }) {}

TtyLine::~TtyLine() {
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
  if (!carrier_) return;
  if (pendingBytes_ >= kTransmitQueueBytes) return;
  bool wasEmpty = false;
  {
    std::lock_guard guard(transmitMutex_);
    transmitQueue_ += static_cast<char>(byte);
    wasEmpty = pendingBytes_.fetch_add(1) == 0;  // counted under the lock the writer takes too
  }
  if (wasEmpty) WakeThread();
}

bool TtyLine::TransmitterReady() { return pendingBytes_ < kTransmitQueueBytes; }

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
  if (::tcgetattr(fd_, &settings) != 0) return;
  ApplyLineControl(settings, lineControl);
  RetryingTcsetattr(fd_, TCSANOW, settings);
  if (divisor != 0) SetTtySpeed(fd_, kDivisorClock / divisor);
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
  if (onReceive_) onReceive_();
}

void TtyLine::WriteQueued(std::string& outgoing) {
  if (outgoing.empty()) {
    {
      std::lock_guard guard(transmitMutex_);
      outgoing.swap(transmitQueue_);
    }
    if (filter_) {
      // Outside the lock, so the door's transmits never wait for the filter; the count of bytes to
      // go out follows them through it.
      filterInput_.swap(outgoing);
      filter_->Outgoing(filterInput_, outgoing);
      pendingBytes_ += outgoing.size();
      pendingBytes_ -= filterInput_.size();
      filterInput_.clear();
    }
  }
  if (outgoing.empty()) return;
  const ssize_t written = ::write(fd_, outgoing.data(), outgoing.size());
  if (written > 0) {
    outgoing.erase(0, static_cast<std::size_t>(written));
    pendingBytes_ -= static_cast<std::size_t>(written);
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
}

void TtyLine::SendFromFilter(const std::string& bytes, std::string& outgoing) {
  if (bytes.empty()) return;
  std::lock_guard guard(transmitMutex_);
  outgoing += bytes;
  pendingBytes_ += bytes.size();
}

int TtyLine::PollTimeoutMs(bool holding) const {
  const int filterWait = filter_ ? filter_->MsUntilTick() : -1;
  if (!holding) return filterWait;
  return filterWait < 0 ? kHeldDataRetryMs : std::min(filterWait, kHeldDataRetryMs);
}

void TtyLine::ReceiveLoop() {
  std::array<std::uint8_t, kReadChunkBytes> buffer{};
  std::string outgoing;
  std::string held;  // received bytes the UART has not taken yet
  std::string reply;
  if (filter_) {
    filter_->Start(reply);
    SendFromFilter(reply, outgoing);
  }
  while (!stopping_) {
    if (discardOutgoing_) DiscardOutgoing(outgoing);
    const bool hungUp = !carrier_;
    short events = 0;
    if (!hungUp && held.empty()) events |= POLLIN;
    if (!hungUp && TransmitQueued()) events |= POLLOUT;
    std::array<pollfd, 2> fds = {pollfd{wakeFd_, POLLIN, 0}, pollfd{fd_, events, 0}};
    const bool holding = !held.empty() || hardware_.DataWaiting(com_);
    const nfds_t watched = events != 0 ? 2 : 1;
    if (::poll(fds.data(), watched, PollTimeoutMs(holding)) < 0 && errno != EINTR) return;
    if (filter_) {
      reply.clear();
      filter_->Tick(held, reply);
      SendFromFilter(reply, outgoing);
    }

    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t ignored = ::read(wakeFd_, &count, sizeof count);
    }
    if (fds[1].revents & POLLOUT) WriteQueued(outgoing);
    // Bytes held back for the UART are never read over: the next read waits until they are taken.
    if (held.empty() && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
      if (count > 0) {
        const std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(count));
        if (filter_) {
          reply.clear();
          filter_->Incoming(bytes, held, reply);
          SendFromFilter(reply, outgoing);
        } else {
          held = bytes;
        }
      } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
        HangUp();
        continue;
      }
    }
    if (!held.empty() || holding) {
      std::size_t taken;
      do {
        taken = hardware_.Receive(com_, std::span(reinterpret_cast<const std::uint8_t*>(held.data()), held.size()));
        held.erase(0, taken);
      } while (taken > 0 && !held.empty());
      if (onReceive_) onReceive_();
    }
  }
}

}  // namespace pc::linux_host
