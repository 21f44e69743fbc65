#include "host/line/tty_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "host/line/tty_speed.h"
#include "pc/log/log_report.h"
#include "pc/log/system_log.h"

namespace pc::linux_host {

namespace {

constexpr std::array<tcflag_t, 4> kWordLength = {CS5, CS6, CS7, CS8};
constexpr tcflag_t kFormatFlags = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
// The line control bits that make the format (DLAB and break aside), and their value in a UART
// that was never programmed.
constexpr std::uint8_t kFormatBits = uart::kLineControlWordLengthBits | uart::kLineControlTwoStopBits |
                                     uart::kLineControlParityOn | uart::kLineControlEvenParity |
                                     uart::kLineControlStickParity;
constexpr std::uint8_t kNeverProgrammedFormat = 0;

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
                                       std::function<void()> onReceive, std::string* reason, Filters filters,
                                       PollFunction poll) {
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
  int status = 0;
  const bool hasModemLines = ::ioctl(fd, TIOCMGET, &status) == 0;
  auto line = std::unique_ptr<TtyLine>(
      new TtyLine(fd, original, hasModemLines, hardware, com, std::move(onReceive), std::move(filters), poll));
  line->StartThread();
  return line;
}

TtyLine::TtyLine(int fd, const termios& original, bool hasModemLines, SerialHardware& hardware, int com,
                 std::function<void()> onReceive, Filters filters, PollFunction poll)
    : HostLine({fd, fd}, hardware, com, std::move(onReceive), std::move(filters), poll),
      original_(original),
      hasModemLines_(hasModemLines) {}

TtyLine::~TtyLine() {
  Stop();
  termios restored = original_;
  restored.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  RetryingTcsetattr(Descriptor(), TCSADRAIN, restored);
  ::close(Descriptor());
}

void TtyLine::SetModemLine(int line, bool on) {
  if (!hasModemLines_) return;
  int bits = line;
  ::ioctl(Descriptor(), on ? TIOCMBIS : TIOCMBIC, &bits);
}

void TtyLine::SetModemControl(bool dtr, bool rts) {
  SetModemLine(TIOCM_DTR, dtr);
  SetModemLine(TIOCM_RTS, rts);
}

void TtyLine::ApplyLineSettings(std::uint16_t divisor, std::uint8_t lineControl) {
  HostLine::ApplyLineSettings(divisor, lineControl);
  // The UART starts at line control 0 (5 data bits, no parity, 1 stop bit); a door that sets the
  // speed first writes that back with the divisor before it sets its format. Until a format of the
  // door's own comes, the tty keeps the one it had.
  formatProgrammed_ = formatProgrammed_ || (lineControl & kFormatBits) != kNeverProgrammedFormat;
  if (formatProgrammed_) ApplyFormat(lineControl);
  if (divisor != 0 && !SetTtySpeed(Descriptor(), uart::kDivisorClock / divisor)) {
    ReportRefused(std::to_string(uart::kDivisorClock / divisor) + " bit/s", std::strerror(errno));
  }
}

void TtyLine::ApplyFormat(std::uint8_t lineControl) {
  termios settings{};
  if (::tcgetattr(Descriptor(), &settings) != 0) {
    ReportRefused(FormatName(lineControl), std::strerror(errno));
  } else {
    ApplyLineControl(settings, lineControl);
    const tcflag_t wanted = settings.c_cflag & kFormatFlags;
    // tcsetattr succeeds when any part of a change took, so what the tty took is read back.
    if (RetryingTcsetattr(Descriptor(), TCSANOW, settings) != 0) {
      ReportRefused(FormatName(lineControl), std::strerror(errno));
    } else if (::tcgetattr(Descriptor(), &settings) == 0 && (settings.c_cflag & kFormatFlags) != wanted) {
      ReportRefused(FormatName(lineControl), "it kept another format");
    }
  }
}

void TtyLine::ReportRefused(const std::string& setting, const std::string& reason) const {
  const std::string text = "COM" + std::to_string(com_) + ": the line refused " + setting + ": " + reason;
  SystemLog(LogPriority::kWarning, text);
  ReportToLog(text);
}

std::uint8_t TtyLine::ModemStatus() {
  if (!Carrier() || !hasModemLines_) return HostLine::ModemStatus();
  int status = 0;
  if (::ioctl(Descriptor(), TIOCMGET, &status) != 0) return uart::kModemStatusCts;
  std::uint8_t bits = 0;
  if (status & TIOCM_CTS) bits |= uart::kModemStatusCts;
  if (status & TIOCM_DSR) bits |= uart::kModemStatusDsr;
  if (status & TIOCM_RNG) bits |= uart::kModemStatusRing;
  if (status & TIOCM_CAR) bits |= uart::kModemStatusDcd;
  return bits;
}

}  // namespace pc::linux_host
