// The door's watch server out of descriptors: a watcher already attached still gets the screen
// and its keys still reach the keyboard, the server tries to accept the queued connection at
// most once a pause (it does not spin on a socket that stays ready), and takes it once
// descriptors are free again. The server's accept calls are counted on their way to the C library: the test
// program links with --wrap=accept4 (tests/CMakeLists.txt).
#include "host/watch/watch_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "support/temp_directory.h"

namespace {
std::atomic<int> acceptCalls{0};
std::atomic<int> acceptsOutOfDescriptors{0};
}  // namespace

extern "C" int __real_accept4(int fd, sockaddr* address, socklen_t* length, int flags);

extern "C" int __wrap_accept4(int fd, sockaddr* address, socklen_t* length, int flags) {
  ++acceptCalls;
  const int accepted = __real_accept4(fd, address, length, flags);
  if (accepted < 0 && errno == EMFILE) ++acceptsOutOfDescriptors;
  return accepted;
}

namespace pc::linux_host {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReadWait = std::chrono::seconds(10);
constexpr int kPollMs = 10;

// A watcher's end of a connection: it reads what has come before it looks for a message.
class Peer {
 public:
  Peer() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Peer() { ::close(fd_); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool Connect(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }

  bool Send(watch::Type type, std::string_view payload) {
    const std::string bytes = watch::Encode(type, payload);
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // True when a message of the type comes within the wait (the others before it passed over);
  // between runs while it waits: the program's thread handing over its screen.
  bool Receives(watch::Type type, const std::function<void()>& between = [] {}) {
    const Clock::time_point deadline = Clock::now() + kReadWait;
    for (;;) {
      pollfd polled{fd_, POLLIN, 0};
      if (::poll(&polled, 1, kPollMs) > 0) {
        char chunk[8192];
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got <= 0) return false;
        reader_.Feed(std::string_view(chunk, static_cast<std::size_t>(got)));
      }
      while (const std::optional<watch::Message> message = reader_.Next()) {
        if (message->type == type) return true;
      }
      if (Clock::now() >= deadline) return false;
      between();
    }
  }

 private:
  int fd_;
  watch::Reader reader_;
};

// Every descriptor the process may open taken, until Free.
class DescriptorsTaken {
 public:
  DescriptorsTaken() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    // A lower limit keeps the number to take small, whatever the machine allows.
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree + 16);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) taken_.push_back(fd);
  }
  ~DescriptorsTaken() { Free(); }
  DescriptorsTaken(const DescriptorsTaken&) = delete;
  DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

  void Free() {
    for (const int fd : taken_) ::close(fd);
    taken_.clear();
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

class WatchServerTest : public ::testing::Test {
 protected:
  WatchServerTest() {
    const std::string runDirectory = (temp_.Path() / "run").string();
    ::setenv("REELTROVE_RUN_DIR", runDirectory.c_str(), 1);
  }
  ~WatchServerTest() override { ::unsetenv("REELTROVE_RUN_DIR"); }

  testsupport::TempDirectory temp_;
};

TEST_F(WatchServerTest, OutOfDescriptorsItGoesOnServingAndTriesToAcceptOnlyAfterAPause) {
  std::string problem;
  WatchServer server([&problem](const std::string& text) { problem = text; }, [] {});
  server.Announce("node1", {});
  ASSERT_FALSE(server.SocketPath().empty()) << problem;
  VideoHardware video;
  const auto capture = [&] { server.Capture(video); };
  Peer watcher;
  ASSERT_TRUE(watcher.Connect(server.SocketPath()));
  ASSERT_TRUE(watcher.Send(watch::Type::kHello, watch::HelloPayload(watch::Purpose::kWatch)));
  ASSERT_TRUE(watcher.Receives(watch::Type::kScreen, capture));

  Peer late;  // its descriptor made while there are some
  DescriptorsTaken taken;
  acceptCalls = 0;
  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(late.Connect(server.SocketPath()));  // queued by the socket, for the door to take

  video.colour[0] = 'X';
  ++video.changes;
  EXPECT_TRUE(watcher.Receives(watch::Type::kCells, capture)) << "the watcher sees the screen change";
  ASSERT_TRUE(watcher.Send(watch::Type::kKey, watch::KeyPayload(KeyEvent{'k', 0x25})));
  const Clock::time_point deadline = Clock::now() + kReadWait;
  while (!server.KeyWaiting() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  EXPECT_EQ(server.TakeKey().character, 'k') << "the watcher's key reaches the keyboard";
  std::this_thread::sleep_for(3 * WatchServer::kAcceptPause);

  const int calls = acceptCalls;
  const auto pausesGone = (Clock::now() - start) / WatchServer::kAcceptPause;
  taken.Free();  // before anything is said of it
  EXPECT_GE(acceptsOutOfDescriptors.load(), 1) << "the door was out of descriptors";
  EXPECT_LE(calls, pausesGone + 1) << "one accept at most each pause";
  EXPECT_TRUE(late.Receives(watch::Type::kHello)) << "the queued watcher is taken once descriptors are free";
}

// The program's thread rests until what a capture put off is due, so the server says when that
// is: a screen changed within a frame of the last capture, or details left as they were by a
// capture within a second of the last; nothing once everything is taken, or with nothing served.
TEST_F(WatchServerTest, SaysWhenWhatACapturePutOffIsDue) {
  constexpr std::uint32_t kNothing = DisplayDevice::kNothingPutOff;
  VideoHardware video;
  WatchServer unserved([](const std::string&) {}, [] {});
  unserved.Capture(video);
  ++video.changes;
  EXPECT_EQ(unserved.MsUntilPutOffCaptured(video), kNothing) << "no socket, nothing to hand over";

  std::string problem;
  WatchServer server([&problem](const std::string& text) { problem = text; }, [] {});
  server.Announce("node1", {});
  ASSERT_FALSE(server.SocketPath().empty()) << problem;
  server.Capture(video);
  EXPECT_EQ(server.MsUntilPutOffCaptured(video), kNothing) << "the screen and details just taken";
  ++video.changes;
  const std::uint32_t frameDue = server.MsUntilPutOffCaptured(video);
  EXPECT_LE(frameDue, 40u) << "a changed screen is due at the next frame";

  std::this_thread::sleep_for(std::chrono::milliseconds(frameDue + 1));
  server.Capture(video);  // the screen taken, and its details with it
  EXPECT_EQ(server.MsUntilPutOffCaptured(video), kNothing);
  server.Capture(video);  // the same screen, within a second of the details
  const std::uint32_t detailsDue = server.MsUntilPutOffCaptured(video);
  EXPECT_NE(detailsDue, kNothing);
  EXPECT_LE(detailsDue, 1000u) << "the details are due a second after they were last taken";
}

}  // namespace
}  // namespace pc::linux_host
