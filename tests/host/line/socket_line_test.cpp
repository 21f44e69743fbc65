// The lines of today's hosts on real sockets: a connected socket the host passed and a connection
// the door makes, bytes both ways through the shared receive thread and the interrupt, the peer's
// close and reset as a lost carrier, a refused connection, and the filters between the UART and
// the line (telnet, and a further filter added in one call, in its place in the stack).
#include "host/line/socket_line.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "host/line_filters/telnet_filter.h"
#include "pc/machine/machine.h"
#include "pc/serial/com1_collector.h"
#include "pc/serial/interrupts.h"
#include "pc/serial/serial_hardware.h"

namespace pc::linux_host::testing {
namespace {

using namespace std::string_literals;


// A TCP socket bound to a port of 127.0.0.1 that the kernel chose; its number goes into port.
// -1 when it cannot be had.
int BoundLoopbackSocket(std::string& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = std::to_string(ntohs(address.sin_port));
  return fd;
}

// A filter that marks what passes it, to show where in the stack it stands.
class MarkingFilter : public LineFilter {
 public:
  explicit MarkingFilter(char mark) : mark_(mark) {}
  void Outgoing(std::string_view bytes, std::string& wire) override {
    for (char c : bytes) (wire += c) += mark_;
  }
  void Incoming(std::string_view bytes, std::string& toUart, std::string&) override {
    for (char c : bytes) {
      if (c != mark_) toUart += c;
    }
  }

 private:
  char mark_;
};

class SocketLineTest : public ::testing::Test {
 protected:
  SocketLineTest() {
    ClearReceived();
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    peer = pair[0];
    doorSide = pair[1];
    InstallMachine(Machine{.serial = &hardware});
  }
  ~SocketLineTest() override {
    hardware.AttachLine(1, nullptr);
    line.reset();
    if (peer >= 0) ::close(peer);
    InstallMachine(Machine{});
  }

  void Adopt(HostLine::Filters filters = {}) {
    std::string reason;
    line = SocketLine::Adopt(doorSide, hardware, 1, [this] { ++wakes; }, std::move(filters), &reason);
    ASSERT_NE(line, nullptr) << reason;
    hardware.AttachLine(1, line.get());
  }
  void EnableReceiveInterrupt() {
    SetIntVec(0x0C, CollectingHandler);
    hardware.Out(kBase + 1, 0x01);
    hardware.Out(kBase + 4, 0x0B);
    hardware.Out(0x21, 0xEF);
  }
  void Send(std::string_view text) {
    for (char c : text) hardware.Out(kBase, static_cast<std::uint8_t>(c));
  }
  // What the peer has received, once count bytes came (or the patience ran out).
  std::string ReadPeer(std::size_t count) {
    std::string bytes;
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (bytes.size() < count && std::chrono::steady_clock::now() < giveUp) {
      pollfd ready{peer, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char chunk[256];
      const ssize_t n = ::read(peer, chunk, sizeof chunk);
      if (n > 0) bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  void WritePeer(const std::string& bytes) {
    ASSERT_EQ(::write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  bool CarrierDetect() { return (hardware.In(kBase + 6) & 0x80) != 0; }

  int peer = -1;
  int doorSide = -1;
  SerialHardware hardware;
  std::atomic<int> wakes = 0;
  std::unique_ptr<SocketLine> line;
};

TEST_F(SocketLineTest, BytesGoBothWaysAndTheCarrierIsUp) {
  Adopt();
  EnableReceiveInterrupt();
  EXPECT_TRUE(CarrierDetect());
  Send("Hello, caller\r\n");
  EXPECT_EQ(ReadPeer(15), "Hello, caller\r\n");
  WritePeer("typed keys");
  EXPECT_TRUE(Eventually([] { return Received() == "typed keys"; })) << Received();
  EXPECT_GT(wakes, 0);
}

// The caller's XOFF on a socket, whose receiving end says exactly what the kernel holds: from the
// moment the line has the XOFF, it hands the kernel nothing more, so the caller receives what the
// kernel held then and not a byte after it; its XON lets the rest come, in order. The sockets'
// buffers are made small, so that most of the output still waits in the line.
TEST_F(SocketLineTest, AfterAnXoffTheCallerGetsOnlyWhatTheKernelHeld) {
  constexpr int kSmallBuffer = 4096;
  ::setsockopt(doorSide, SOL_SOCKET, SO_SNDBUF, &kSmallBuffer, sizeof kSmallBuffer);
  ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &kSmallBuffer, sizeof kSmallBuffer);
  Adopt();
  EnableReceiveInterrupt();
  const std::string sent = SendUntilNoRoom(hardware);
  const int wakesBefore = wakes;
  WritePeer("\x13");
  // The line hands the UART the XOFF, and holds its output, before it tells of what it received.
  ASSERT_TRUE(Eventually([&] { return wakes > wakesBefore && Received() == "\x13"; })) << Received();
  int kernelHeld = 0;
  ASSERT_EQ(::ioctl(peer, FIONREAD, &kernelHeld), 0);
  std::string read = ReadUntilQuiet(peer);
  EXPECT_EQ(read.size(), static_cast<std::size_t>(kernelHeld));
  EXPECT_LT(read.size(), sent.size());
  WritePeer("\x11");
  read += ReadPeer(sent.size() - read.size());
  EXPECT_TRUE(read == sent);
}

// The door may queue what the caller took in a fraction of a second of late. A door that paused at
// a prompt sent little meanwhile, which says nothing of how fast the caller takes it: a caller
// seen to take a long listing as fast as it came still has the whole queue after the door waited
// at its prompts, and the door does not wait on it every few kilobytes of the next listing. A
// caller never seen to take more than the prompts is taken for a slow one, and gets a short queue.
class SocketLineQueueTest : public SocketLineTest {
 protected:
  // A listing the caller reads as fast as it comes.
  void ListingTakenAtOnce() {
    constexpr std::size_t kListing = 512 * 1024;
    std::string read;
    std::thread caller([&] { read = ReadPeer(kListing); });
    for (std::size_t i = 0; i < kListing; ++i) {
      if ((hardware.In(kBase + 5) & 0x20) == 0) hardware.WaitForTransmitRoom(kBase);
      hardware.Out(kBase, static_cast<std::uint8_t>('a' + i % 26));
    }
    caller.join();
    ASSERT_EQ(read.size(), kListing);
  }
  // The door waits at two prompts, each time longer than the rate is counted over; then the caller
  // reads no more, and the door fills the kernel's buffers and then the queue: the bytes it sent.
  std::size_t SentAfterTwoPrompts() {
    for (const std::string_view prompt : {"Your choice? ", "Volume? "}) {
      Send(prompt);
      EXPECT_EQ(ReadPeer(prompt.size()), prompt);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    Send("!");
    const std::size_t sent = SendUntilNoRoom(hardware).size();
    ::close(peer);  // the caller goes: the line's close does not wait for what it never reads
    peer = -1;
    return sent;
  }
  void SetUp() override {
    // The sockets' buffers are made small, so that what the queue holds shows.
    constexpr int kSmallBuffer = 4096;
    ::setsockopt(doorSide, SOL_SOCKET, SO_SNDBUF, &kSmallBuffer, sizeof kSmallBuffer);
    ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &kSmallBuffer, sizeof kSmallBuffer);
    Adopt();
  }
  static constexpr std::size_t kLongQueue = 32 * 1024;
};

TEST_F(SocketLineQueueTest, ACallerSeenFastKeepsTheWholeQueueAfterTheDoorPaused) {
  ListingTakenAtOnce();
  EXPECT_GT(SentAfterTwoPrompts(), kLongQueue);
}

TEST_F(SocketLineQueueTest, ACallerNeverSeenFastHasAShortQueueAfterTheDoorPaused) {
  EXPECT_LT(SentAfterTwoPrompts(), kLongQueue);
}

TEST_F(SocketLineTest, ThePeerClosingIsALostCarrierAndSendingToNobodyNeverBlocks) {
  Adopt();
  ::close(peer);
  peer = -1;
  EXPECT_TRUE(Eventually([this] { return !CarrierDetect(); }));
  EXPECT_GT(wakes, 0);
  for (int i = 0; i < 10000; ++i) hardware.Out(kBase, 'x');
  EXPECT_NE(hardware.In(kBase + 5) & 0x20, 0);
}

TEST_F(SocketLineTest, ThePeerResettingIsALostCarrier) {
  // A TCP connection whose peer resets it (SO_LINGER 0 makes the close a reset).
  std::string port;
  const int listener = BoundLoopbackSocket(port);
  ASSERT_GE(listener, 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  std::string reason;
  line = SocketLine::Connect(port, hardware, 1, [this] { ++wakes; }, {}, &reason);
  ASSERT_NE(line, nullptr) << reason;
  hardware.AttachLine(1, line.get());
  EnableReceiveInterrupt();
  const int host = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  const linger reset{1, 0};
  ::setsockopt(host, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ASSERT_EQ(::write(host, "hi", 2), 2);
  ::close(host);
  EXPECT_TRUE(Eventually([this] { return !CarrierDetect(); }));
}

TEST_F(SocketLineTest, ARefusedConnectionSaysWhy) {
  std::string port;
  const int bound = BoundLoopbackSocket(port);
  ASSERT_GE(bound, 0);
  ::close(bound);  // the port is free again, and nobody listens on it
  std::string reason;
  EXPECT_EQ(SocketLine::Connect("127.0.0.1:" + port, hardware, 1, nullptr, {}, &reason), nullptr);
  EXPECT_EQ(reason, "cannot connect to 127.0.0.1:" + port + ": Connection refused");
}

TEST_F(SocketLineTest, SomethingThatIsNotAStreamSocketIsRefused) {
  std::string reason;
  EXPECT_EQ(SocketLine::Adopt(::dup(STDIN_FILENO), hardware, 1, nullptr, {}, &reason), nullptr);
  EXPECT_FALSE(reason.empty());
}

TEST_F(SocketLineTest, TelnetOffersFirstDoublesIacAndAnswersTheClient) {
  HostLine::Filters filters;
  filters.push_back(std::make_unique<TelnetFilter>());
  Adopt(std::move(filters));
  EnableReceiveInterrupt();
  EXPECT_EQ(ReadPeer(6), "\xFF\xFB\x01\xFF\xFB\x03");  // WILL ECHO, WILL SUPPRESS-GO-AHEAD
  Send("All \xFF bytes");
  EXPECT_EQ(ReadPeer(12), "All \xFF\xFF bytes");
  WritePeer("\xFF\xFB\x1F" "a\r\0b\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0"s);  // WILL NAWS, keys, window size
  EXPECT_EQ(ReadPeer(3), "\xFF\xFE\x1F");                                  // DONT NAWS
  EXPECT_TRUE(Eventually([] { return Received() == "a\rb"; })) << Received();
}

// Filters stack from the door's side outwards: the first added is next to the UART.
TEST_F(SocketLineTest, AFurtherFilterIsOneCallAndTakesItsPlace) {
  HostLine::Filters filters;
  filters.push_back(std::make_unique<MarkingFilter>('1'));
  filters.push_back(std::make_unique<MarkingFilter>('2'));
  Adopt(std::move(filters));
  EnableReceiveInterrupt();
  Send("ab");
  EXPECT_EQ(ReadPeer(8), "a212b212");  // each byte marked by 1, then everything by 2
  WritePeer("x2y");
  EXPECT_TRUE(Eventually([] { return Received() == "xy"; })) << Received();
}

}  // namespace
}  // namespace pc::linux_host::testing
