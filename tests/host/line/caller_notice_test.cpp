// A refused command line for a caller on a real socket: the caller reads the notice and nothing
// of the refusal, which goes to the system log as one event without its last line end; a socket
// number that is no socket leaves the caller alone and logs nothing (the refusal is stderr's).
#include "host/line/caller_notice.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/system_log_capture.h"

namespace pc::linux_host::testing {
namespace {

constexpr std::string_view kRefusal = "reeltrove: option '--charset' takes cp437, utf8 or auto, not 'x'\nusage: ...\n";
constexpr std::string_view kNotice = "\r\nSorry.\r\n";

TEST(RefuseCallersCommandLineTest, TheCallerReadsTheNoticeAndTheLogTheRefusal) {
  int pair[2] = {-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const testsupport::SystemLogCapture log;
  std::string read;
  // The caller reads until the notice has come, then hangs up, which ends the door's wait.
  std::thread caller([&] {
    char chunk[256];
    long got = 0;
    while (read.size() < kNotice.size() && (got = ::read(pair[1], chunk, sizeof chunk)) > 0) read.append(chunk, got);
    ::close(pair[1]);
  });
  RefuseCallersCommandLine(false, pair[0], kRefusal, kNotice);
  caller.join();
  ::close(pair[0]);
  EXPECT_EQ(read, kNotice);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], kRefusal.substr(0, kRefusal.size() - 1));
}

TEST(RefuseCallersCommandLineTest, ADescriptorThatIsNoSocketIsNoCallersLine) {
  int pipeFds[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipeFds), 0);
  const testsupport::SystemLogCapture log;
  RefuseCallersCommandLine(false, pipeFds[1], kRefusal, kNotice);
  ::close(pipeFds[1]);
  char chunk[64];
  EXPECT_EQ(::read(pipeFds[0], chunk, sizeof chunk), 0);
  ::close(pipeFds[0]);
  EXPECT_TRUE(log.Messages().empty());
}

}  // namespace
}  // namespace pc::linux_host::testing
