// The name a door's screen is served under: its node's, or, while another running door serves
// that one, the first of NAME-2, NAME-3, ... that none does, with a note saying so (never a
// report that the door goes without the watch); a socket left by a killed door is taken over
// under the node's own name.
#include "host/watch/watch_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "pc/screen/video.h"
#include "support/temp_directory.h"

namespace pc::linux_host {
namespace {

class WatchServerNameTest : public ::testing::Test {
 protected:
  WatchServerNameTest() : run_((temp_.Path() / "run").string()) { ::setenv("REELTROVE_RUN_DIR", run_.c_str(), 1); }
  ~WatchServerNameTest() override {
    for (auto& server : servers_) server->Close(Video());
    ::unsetenv("REELTROVE_RUN_DIR");
  }

  // A door's server announced under the name.
  WatchServer& Serve(const std::string& name) {
    servers_.push_back(std::make_unique<WatchServer>([this](const std::string& text) { reports_.push_back(text); },
                                                     [] {}, [this](const std::string& text) { notes_.push_back(text); }));
    servers_.back()->Announce(name, {});
    return *servers_.back();
  }

  testsupport::TempDirectory temp_;
  std::string run_;
  std::vector<std::unique_ptr<WatchServer>> servers_;
  std::vector<std::string> reports_, notes_;
};

TEST_F(WatchServerNameTest, ASecondDoorOfTheNameIsServedUnderTheNextFreeOne) {
  EXPECT_EQ(Serve("node7").SocketPath(), run_ + "/node7");
  EXPECT_TRUE(notes_.empty());
  EXPECT_EQ(Serve("node7").SocketPath(), run_ + "/node7-2");
  EXPECT_EQ(notes_, std::vector<std::string>{"Another running door serves node7: this one is watched as node7-2."});
  EXPECT_EQ(Serve("7").SocketPath(), run_ + "/7");
  EXPECT_EQ(Serve("node7").SocketPath(), run_ + "/node7-3");
  servers_[0]->Close(Video());
  EXPECT_EQ(Serve("node7").SocketPath(), run_ + "/node7") << "the name is free again once its door has gone";
  EXPECT_TRUE(reports_.empty());
}

TEST_F(WatchServerNameTest, ASocketLeftByAKilledDoorIsTakenOver) {
  std::filesystem::create_directory(run_);
  std::filesystem::permissions(run_, std::filesystem::perms::owner_all);
  const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);  // bound, never listening: its door was killed
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = run_ + "/node4";
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(left);
  EXPECT_EQ(Serve("node4").SocketPath(), path);
  EXPECT_TRUE(notes_.empty());
  EXPECT_TRUE(reports_.empty());
}

// True when a server listens at the path.
bool Listens(const std::string& path) {
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool listening = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return listening;
}

// Two doors of one name that start at the same moment: neither takes the other's socket, bound
// and not yet listening, for one a killed door left. Each is served under a name of its own.
TEST_F(WatchServerNameTest, TwoDoorsStartingAtOnceAreEachServed) {
  constexpr int kRounds = 300;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<WatchServer>> doors;
    for (int door = 0; door < 2; ++door) {
      doors.push_back(std::make_unique<WatchServer>([this](const std::string& text) { reports_.push_back(text); },
                                                    [] {}, [](const std::string&) {}));
    }
    std::latch start(2);
    std::vector<std::thread> starting;
    for (auto& door : doors) {
      starting.emplace_back([&start, &door] {
        start.arrive_and_wait();
        door->Announce("node5", {});
      });
    }
    for (std::thread& thread : starting) thread.join();
    for (auto& door : doors) {
      ASSERT_FALSE(door->SocketPath().empty()) << "round " << round;
      ASSERT_TRUE(Listens(door->SocketPath())) << "round " << round << ": " << door->SocketPath();
    }
    ASSERT_NE(doors[0]->SocketPath(), doors[1]->SocketPath());
    for (auto& door : doors) door->Close(Video());
  }
  EXPECT_TRUE(reports_.empty());
}

TEST_F(WatchServerNameTest, WhenEveryNameIsServedTheDoorGoesOnWithoutTheWatch) {
  for (int door = 1; door <= 9; ++door) Serve("node2");
  EXPECT_EQ(servers_.back()->SocketPath(), run_ + "/node2-9");
  EXPECT_EQ(Serve("node2").SocketPath(), "");
  EXPECT_EQ(reports_, std::vector<std::string>{
                          "Running doors serve node2 and 8 more of its names: this one goes on without the watch."});
}

}  // namespace
}  // namespace pc::linux_host
