// The Linux line on a pty, as a caller bridged by socat reaches the door: the UART's speed and
// format reach termios, bytes go both ways through the receive thread and the interrupt, and the
// other side closing is a lost carrier.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/line/tty_line.h"
#include "host/line/tty_speed.h"
#include "host/line_filters/charset_filter.h"
#include "host/line_filters/telnet_filter.h"
#include "pc/log/log_report.h"
#include "pc/log/system_log.h"
#include "pc/machine/machine.h"
#include "pc/serial/com1_collector.h"
#include "pc/serial/interrupts.h"
#include "pc/serial/serial_hardware.h"

namespace pc::linux_host::testing {
namespace {


class TtyLineTest : public ::testing::Test {
 protected:
  TtyLineTest() {
    ClearReceived();
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master);
    ::unlockpt(master);
    slavePath = ::ptsname(master);
    InstallMachine(Machine{.serial = &hardware});
    std::string reason;
    line = TtyLine::Open(slavePath, hardware, 1, [this] { ++wakes; }, &reason);
    EXPECT_NE(line, nullptr) << reason;
    hardware.AttachLine(1, line.get());
  }
  ~TtyLineTest() override {
    hardware.AttachLine(1, nullptr);
    line.reset();
    if (master >= 0) ::close(master);
    InstallMachine(Machine{});
  }

  termios SlaveSettings() {
    termios settings{};
    ::tcgetattr(line->Descriptor(), &settings);
    return settings;
  }
  void EnableReceiveInterrupt() {
    SetIntVec(0x0C, CollectingHandler);
    hardware.Out(kBase + 1, 0x01);
    hardware.Out(kBase + 4, 0x0B);
    hardware.Out(0x21, 0xEF);
  }
  std::string ReadMaster(std::size_t count) {
    std::string bytes;
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (bytes.size() < count && std::chrono::steady_clock::now() < giveUp) {
      pollfd ready{master, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char chunk[256];
      const ssize_t n = ::read(master, chunk, sizeof chunk);
      if (n > 0) bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  void WriteMaster(const std::string& bytes) {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master = -1;
  std::string slavePath;
  SerialHardware hardware;
  std::atomic<int> wakes = 0;
  std::unique_ptr<TtyLine> line;
};

TEST_F(TtyLineTest, APtyHasNoModemLinesSoCtsAndCarrierAreUp) {
  EXPECT_FALSE(line->HasModemLines());
  EXPECT_EQ(hardware.In(kBase + 6) & 0xB0, 0xB0);  // CTS, DSR, DCD
}

TEST_F(TtyLineTest, DivisorAndLineControlReachTermios) {
  hardware.Out(kBase + 3, 0x80);
  hardware.Out(kBase + 0, 3);
  hardware.Out(kBase + 1, 0);
  hardware.Out(kBase + 3, 0x07);  // 8 data bits, 2 stop bits
  const termios settings = SlaveSettings();
  EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B38400));
  EXPECT_EQ(::cfgetispeed(&settings), static_cast<speed_t>(B38400));
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // A pty keeps 8 bits without parity whatever it is told; the stop bits it does keep.
  EXPECT_EQ(settings.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
  EXPECT_EQ(settings.c_cflag & HUPCL, 0u);  // closing the line never hangs up the modem
}

struct FormatCase {
  std::uint8_t lineControl;
  tcflag_t flags;  // of CSIZE, CSTOPB, PARENB, PARODD, CMSPAR
};
class LineControlTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LineControlTest, BecomesTermiosControlFlags) {
  termios settings{};
  settings.c_cflag = CS5 | PARENB | PARODD | CSTOPB | CREAD | CLOCAL;
  ApplyLineControl(settings, GetParam().lineControl);
  EXPECT_EQ(settings.c_cflag & (CSIZE | CSTOPB | PARENB | PARODD | CMSPAR), GetParam().flags);
  EXPECT_EQ(settings.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
}
INSTANTIATE_TEST_SUITE_P(Formats, LineControlTest,
                         ::testing::Values(FormatCase{0x03, CS8}, FormatCase{0x00, CS5}, FormatCase{0x01, CS6},
                                           FormatCase{0x1A, CS7 | PARENB}, FormatCase{0x0A, CS7 | PARENB | PARODD},
                                           FormatCase{0x07, CS8 | CSTOPB},
                                           FormatCase{0x1E, CS7 | PARENB | CSTOPB},
                                           FormatCase{0x2B, CS8 | PARENB | PARODD | CMSPAR}),
                         [](const ::testing::TestParamInfo<FormatCase>& test) {
                           char name[20];
                           std::snprintf(name, sizeof name, "LineControl%02X", test.param.lineControl);
                           return std::string(name);
                         });

TEST_F(TtyLineTest, SpeedsWithoutABaudConstantAreExact) {
  hardware.Out(kBase + 3, 0x80);
  hardware.Out(kBase + 0, 7);  // 115200 / 7 = 16457 bit/s
  hardware.Out(kBase + 3, 0x03);
  EXPECT_EQ(TtySpeed(line->Descriptor()), 16457u);
}

TEST_F(TtyLineTest, TransmittedBytesReachTheOtherSide) {
  for (char c : std::string("Hello, caller\r\n")) hardware.Out(kBase, static_cast<std::uint8_t>(c));
  EXPECT_EQ(ReadMaster(15), "Hello, caller\r\n");
}

// Output as the door sends it: runs of characters under one hold of the bus, each written when the
// transmitter has room, waiting for room when it has none. Every byte arrives, in order, the short
// run at the end too, while the other side reads in its own time.
TEST_F(TtyLineTest, HeldRunsArriveWholeAndInOrder) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += static_cast<char>('a' + i % 26);
  text += "end";
  std::string read;
  std::thread caller([&] { read = ReadMaster(text.size()); });
  std::size_t sent = 0;
  while (sent < text.size()) {
    hardware.HoldBus();
    for (std::size_t run = 0; run < 300 && sent < text.size() && (hardware.In(kBase + 5) & 0x20) != 0; ++run) {
      hardware.Out(kBase, static_cast<std::uint8_t>(text[sent++]));
    }
    hardware.ReleaseBus();
    if ((hardware.In(kBase + 5) & 0x20) == 0) hardware.WaitForTransmitRoom(kBase);
  }
  caller.join();
  EXPECT_EQ(read.size(), text.size());
  EXPECT_TRUE(read == text);
}

TEST_F(TtyLineTest, ReceivedBytesRunTheInterruptHandler) {
  EnableReceiveInterrupt();
  WriteMaster("typed keys");
  EXPECT_TRUE(Eventually([] { return Received() == "typed keys"; })) << Received();
  EXPECT_GT(wakes, 0);
}

TEST_F(TtyLineTest, BytesReceivedBeforeTheInterruptIsEnabledWaitForIt) {
  WriteMaster("early");
  EXPECT_TRUE(Eventually([this] { return hardware.DataWaiting(1); }));
  EnableReceiveInterrupt();
  EXPECT_TRUE(Eventually([] { return Received() == "early"; })) << Received();
}

TEST_F(TtyLineTest, ALargeBurstArrivesWhole) {
  EnableReceiveInterrupt();
  std::string burst;
  for (int i = 0; i < 1023; ++i) burst += static_cast<char>('!' + i % 90);
  WriteMaster(burst);
  EXPECT_TRUE(Eventually([&] { return Received().size() == burst.size(); })) << Received().size();
  EXPECT_EQ(Received(), burst);
}

// The caller's XOFF while output waits that the caller has not read: the caller gets what the
// kernel held and then nothing, however long it reads, until something lifts the hold; then the
// rest, every byte in order (how much the kernel held is exact on a socket: see socket_line_test).
// What lifts it is the caller's XON, or the door sending again (its driver sends nothing while an
// XOFF holds it, so a byte from it means the pause is over).
class XoffTest : public TtyLineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(XoffTest, HoldsWhatTheKernelDoesNotHaveYet) {
  const bool doorLifts = GetParam();
  EnableReceiveInterrupt();
  std::string sent = SendUntilNoRoom(hardware);
  const int wakesBefore = wakes;
  WriteMaster("\x13");
  // The line hands the UART the XOFF, and holds its output, before it tells of what it received.
  ASSERT_TRUE(Eventually([&] { return wakes > wakesBefore && Received() == "\x13"; })) << Received();
  std::string read = ReadUntilQuiet(master);
  EXPECT_LT(read.size(), sent.size());
  EXPECT_TRUE(read == sent.substr(0, read.size()));
  if (doorLifts) {
    sent += '!';
    hardware.Out(kBase, '!');
  } else {
    WriteMaster("\x11");
  }
  read += ReadMaster(sent.size() - read.size());
  EXPECT_EQ(read.size(), sent.size());
  EXPECT_TRUE(read == sent);
}

INSTANTIATE_TEST_SUITE_P(Lifted, XoffTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& test) {
                           return test.param ? "ByTheDoorSending" : "ByTheCallersXon";
                         });

// A pty has no line speed of its own, so the line takes received bytes no faster than the speed the
// UART was programmed with, as a serial line delivers them: a caller flooding it costs what a
// caller at that speed costs. At 110 bit/s (11 characters a second) a burst comes in a first small
// piece, and the rest is not there a moment after it (the next piece is due a second later).
TEST_F(TtyLineTest, ReceivedBytesComeNoFasterThanTheLineSpeed) {
  hardware.Out(kBase + 3, 0x83);
  hardware.Out(kBase + 0, static_cast<std::uint8_t>(1047 & 0xFF));  // 115200 / 1047: 110 bit/s
  hardware.Out(kBase + 1, static_cast<std::uint8_t>(1047 >> 8));
  hardware.Out(kBase + 3, 0x03);
  EnableReceiveInterrupt();
  WriteMaster(std::string(200, 'x'));
  ASSERT_TRUE(Eventually([&] { return !Received().empty(); }));
  EXPECT_LE(Received().size(), 32u);
}

// Without modem lines the carrier goes only with the other side, and the line wakes the door for
// it (below), so the door's waits need not look at DCD each second.
TEST_F(TtyLineTest, TheOtherSideClosingIsALostCarrier) {
  EXPECT_TRUE(hardware.CarrierLossTold(kBase));
  ::close(master);
  master = -1;
  EXPECT_TRUE(Eventually([this] { return (hardware.In(kBase + 6) & 0x80) == 0; }));
  EXPECT_GT(wakes, 0);
  // Sending to nobody neither blocks nor fails, however much is sent.
  for (int i = 0; i < 10000; ++i) hardware.Out(kBase, 'x');
  EXPECT_NE(hardware.In(kBase + 5) & 0x20, 0);
}

// The caller's charset between the UART and the tty: the probe's question goes out first, the door's
// output waits for the answer, and the caller's UTF-8 reaches the UART as CP437.
TEST_F(TtyLineTest, AFilterSitsBetweenTheUartAndTheTty) {
  hardware.AttachLine(1, nullptr);
  line.reset();
  std::string reason;
  HostLine::Filters filters;
  filters.push_back(MakeCharsetFilter(CallerCharset::kAuto));
  line = TtyLine::Open(slavePath, hardware, 1, [this] { ++wakes; }, &reason, std::move(filters));
  ASSERT_NE(line, nullptr) << reason;
  hardware.AttachLine(1, line.get());
  EnableReceiveInterrupt();
  const std::string question = "\x1b[6n\r\xC3\xA9\x1b[6n";
  EXPECT_EQ(ReadMaster(question.size()), question);
  hardware.Out(kBase, 0xC9);
  WriteMaster("\x1b[4;7R\x1b[4;2R");
  const std::string answered = "\r \x1b[4;7H╔";
  EXPECT_EQ(ReadMaster(answered.size()), answered);
  WriteMaster("caf\xC3\xA9");
  EXPECT_TRUE(Eventually([] { return Received() == "caf\x82"; })) << Received();
}

// A filter that waits gets its time hook on the line's thread: a terminal silent past the probe's
// second gets the door's held output, and the key typed meanwhile reaches the UART.
TEST_F(TtyLineTest, AWaitingFilterIsGivenTimeOnTheLinesThread) {
  hardware.AttachLine(1, nullptr);
  line.reset();
  static std::atomic<std::int64_t> now = 0;
  HostLine::Filters filters;
  filters.push_back(std::make_unique<CharsetFilter>(CallerCharset::kAuto, XtermMends::kWithUtf8, [] { return now.load(); }));
  std::string reason;
  line = TtyLine::Open(slavePath, hardware, 1, [this] { ++wakes; }, &reason, std::move(filters));
  ASSERT_NE(line, nullptr) << reason;
  hardware.AttachLine(1, line.get());
  EnableReceiveInterrupt();
  const std::string question = "\x1b[6n\r\xC3\xA9\x1b[6n";
  EXPECT_EQ(ReadMaster(question.size()), question);
  WriteMaster("q");
  hardware.Out(kBase, 0xC9);
  now = CharsetProbe::kPatienceMs;
  hardware.Out(kBase, 0xBB);  // wakes the thread, which then looks at the time
  EXPECT_EQ(ReadMaster(6), "\r  \r\xC9\xBB");
  EXPECT_TRUE(Eventually([] { return Received() == "q"; })) << Received();
}

// A filter that sends every byte three times, as UTF-8 sends a box-drawing character.
class TriplingFilter : public LineFilter {
 public:
  void Outgoing(std::string_view bytes, std::string& wire) override {
    for (const char c : bytes) wire.append(3, c);
  }
  void Incoming(std::string_view bytes, std::string& keys, std::string&) override { keys += bytes; }
};

// A door that sends only while the transmitter is ready loses nothing, though the filter makes the
// bytes waiting more than the queue holds after the door was told it had room.
TEST_F(TtyLineTest, ALengtheningFilterLosesNoByteTheDoorWasLetSend) {
  hardware.AttachLine(1, nullptr);
  line.reset();
  std::string reason;
  HostLine::Filters filters;
  filters.push_back(std::make_unique<TriplingFilter>());
  line = TtyLine::Open(slavePath, hardware, 1, [this] { ++wakes; }, &reason, std::move(filters));
  ASSERT_NE(line, nullptr) << reason;
  hardware.AttachLine(1, line.get());
  constexpr std::size_t kSent = 400000;  // many times what the line filters at a time
  std::string read;
  std::string expected;
  std::thread terminal([&] { read = ReadMaster(kSent * 3); });
  for (std::size_t i = 0; i < kSent; ++i) {
    while ((hardware.In(kBase + 5) & 0x20) == 0) std::this_thread::yield();
    const auto byte = static_cast<std::uint8_t>('a' + i * 7 % 26);
    hardware.Out(kBase, byte);
    expected.append(3, static_cast<char>(byte));
  }
  terminal.join();
  EXPECT_EQ(read.size(), kSent * 3);
  EXPECT_TRUE(read == expected);  // every byte in order
}

// A line that takes only some of a setting says so in the system log: a pty keeps 8 bits without
// parity, whatever the UART asks for.
TEST_F(TtyLineTest, AFormatTheLineRefusesIsLogged) {
  std::vector<std::string> warnings;
  SetSystemLog([&](LogPriority priority, std::string_view message) {
    if (priority == LogPriority::kWarning) warnings.emplace_back(message);
  });
  SetLogReport([](std::string_view) {});
  hardware.Out(kBase + 3, 0x03);  // 8 data bits, no parity: taken
  EXPECT_TRUE(warnings.empty());
  hardware.Out(kBase + 3, 0x1A);  // 7 data bits, even parity
  SetSystemLog(nullptr);
  SetLogReport(nullptr);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("COM1: the line refused 7 data bits, even parity, 1 stop bit: "), std::string::npos) << warnings[0];
}

// The door sets the speed before the format, so the divisor comes with the line control of a UART
// never programmed (5 data bits): the line keeps its own format until the door's comes, and says
// nothing of one it never took.
TEST_F(TtyLineTest, TheSpeedSetBeforeAnyFormatLeavesTheFormatAlone) {
  std::vector<std::string> warnings;
  SetSystemLog([&](LogPriority, std::string_view message) { warnings.emplace_back(message); });
  SetLogReport([](std::string_view) {});
  hardware.Out(kBase + 3, 0x80);
  hardware.Out(kBase + 0, 3);
  hardware.Out(kBase + 1, 0);
  hardware.Out(kBase + 3, 0x00);  // DLAB clear again, the format as the UART had it
  const termios settings = SlaveSettings();
  hardware.Out(kBase + 3, 0x03);  // 8 data bits, no parity, 1 stop bit
  SetSystemLog(nullptr);
  SetLogReport(nullptr);
  EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B38400));
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(warnings.empty()) << warnings[0];
}

// A poll that fails once told to (as poll(2) does short of memory), for the next test.
std::atomic<bool> pollFails = false;
int FailingPoll(pollfd* fds, nfds_t count, int timeoutMs) {
  if (pollFails) {
    errno = ENOMEM;
    return -1;
  }
  return ::poll(fds, count, timeoutMs < 0 ? 10 : std::min(timeoutMs, 10));  // soon back to fail
}

// The receive thread that can no longer watch the tty drops the carrier, instead of ending with a
// line that looks up but is deaf and dumb.
TEST_F(TtyLineTest, AFailingPollIsAHangUp) {
  hardware.AttachLine(1, nullptr);
  line.reset();
  pollFails = false;
  std::string reason;
  line = TtyLine::Open(slavePath, hardware, 1, [this] { ++wakes; }, &reason, {}, FailingPoll);
  ASSERT_NE(line, nullptr) << reason;
  hardware.AttachLine(1, line.get());
  ASSERT_NE(hardware.In(kBase + 6) & 0x80, 0);
  // Output the other side does not read, until the line has no room for more.
  ASSERT_TRUE(Eventually([this] {
    for (int i = 0; i < 4096 && (hardware.In(kBase + 5) & 0x20) != 0; ++i) hardware.Out(kBase, 'x');
    return (hardware.In(kBase + 5) & 0x20) == 0;
  }));
  pollFails = true;
  EXPECT_TRUE(Eventually([this] { return (hardware.In(kBase + 6) & 0x80) == 0; }));
  EXPECT_GT(wakes, 0);
  // What was still queued is dropped with the caller: the line takes more without waiting.
  EXPECT_NE(hardware.In(kBase + 5) & 0x20, 0);
  pollFails = false;
}

// --telnet on a COM port (a socat pty whose callers use telnet): the filter sits between the UART
// and the tty as on every line.
TEST_F(TtyLineTest, TheFiltersStandBetweenTheUartAndTheTty) {
  hardware.AttachLine(1, nullptr);
  line.reset();
  HostLine::Filters filters;
  filters.push_back(std::make_unique<TelnetFilter>());
  std::string reason;
  line = TtyLine::Open(slavePath, hardware, 1, [this] { ++wakes; }, &reason, std::move(filters));
  ASSERT_NE(line, nullptr) << reason;
  hardware.AttachLine(1, line.get());
  EnableReceiveInterrupt();
  EXPECT_EQ(ReadMaster(6), "\xFF\xFB\x01\xFF\xFB\x03");
  hardware.Out(kBase, 0xFF);
  EXPECT_EQ(ReadMaster(2), "\xFF\xFF");
  WriteMaster(std::string("\xFF\xFD\x01" "a\r\0", 6));  // DO ECHO (agreed already), a, CR NUL
  EXPECT_TRUE(Eventually([] { return Received() == "a\r"; })) << Received();
}

TEST_F(TtyLineTest, OpeningSomethingThatIsNotATtyFails) {
  std::string reason;
  EXPECT_EQ(TtyLine::Open("/dev/null", hardware, 2, nullptr, &reason), nullptr);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(TtyLine::Open("/nonexistent/COM1", hardware, 2, nullptr, &reason), nullptr);
}

}  // namespace
}  // namespace pc::linux_host::testing
