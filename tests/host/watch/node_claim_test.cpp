// Node numbers taken in the run directory: the lowest one no running door holds, held while the
// claim lasts (any other open of the lock is refused, as another door's is), given back at the end
// with its directory; a range with none free says so.
#include "host/watch/node_claim.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_directory.h"

namespace pc::linux_host {
namespace {

class NodeClaimTest : public ::testing::Test {
 protected:
  NodeClaimTest() : run_((temp_.Path() / "run").string()) { ::setenv("REELTROVE_RUN_DIR", run_.c_str(), 1); }
  ~NodeClaimTest() override { ::unsetenv("REELTROVE_RUN_DIR"); }

  testsupport::TempDirectory temp_;
  std::string run_;
};

TEST_F(NodeClaimTest, TheLowestFreeNumberIsHeldUntilItIsGivenBack) {
  NodeNumbers first, second, third;
  const NodeClaim one = first.Take(3, 5);
  EXPECT_EQ(one.problem, "");
  EXPECT_EQ(one.number, 3);
  EXPECT_EQ(one.directory, run_ + "/.answer/node3");
  struct stat made {};
  ASSERT_EQ(::stat(one.directory.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0700u);
  EXPECT_EQ(first.Take(3, 5).number, 3) << "a second claim keeps the first";
  EXPECT_EQ(second.Take(3, 5).number, 4);
  first.Release();
  EXPECT_EQ(third.Take(3, 5).number, 3) << "a number given back is taken again";
}

// The call's end takes its directory away, and whatever the call wrote there; what a BBS door's node
// is named in the run directory (its socket, or anything else of that name) is no hindrance.
TEST_F(NodeClaimTest, TheDirectoryGoesWithTheCallAndBbsNodeNamesAreNoHindrance) {
  temp_.Write("run/node3", "not a directory");
  std::filesystem::permissions(run_, std::filesystem::perms::owner_all);
  NodeNumbers numbers;
  const NodeClaim claim = numbers.Take(3, 5);
  EXPECT_EQ(claim.number, 3) << claim.problem;
  temp_.Write("run/.answer/node3/DOOR32.SYS", "2\r\n");
  numbers.Release();
  EXPECT_FALSE(std::filesystem::exists(claim.directory));
  EXPECT_TRUE(std::filesystem::exists(run_ + "/node3"));
}

TEST_F(NodeClaimTest, NoneFreeIsSaidInWords) {
  NodeNumbers first, second;
  EXPECT_EQ(first.Take(7, 7).number, 7);
  const NodeClaim none = second.Take(7, 7);
  EXPECT_EQ(none.number, 0);
  EXPECT_EQ(none.problem, "Every node from 7 to 7 is taken.");
}

// The kernel gives the number back when the program that holds it ends, killed or not.
TEST_F(NodeClaimTest, AProgramKilledGivesItsNumberBack) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NodeNumbers held;
    const char said = held.Take(1, 2).number == 1 ? 'y' : 'n';
    if (::write(ready[1], &said, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  EXPECT_EQ(said, 'y');
  NodeNumbers mine;
  EXPECT_EQ(mine.Take(1, 2).number, 2) << "node 1 is held by the child";
  mine.Release();
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(mine.Take(1, 2).number, 1);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(NodeClaimTest, AnUnusableRunDirectoryIsTheProblem) {
  std::filesystem::create_directory(run_);
  std::filesystem::permissions(run_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read);
  NodeNumbers numbers;
  const NodeClaim none = numbers.Take(1, 9);
  EXPECT_EQ(none.number, 0);
  EXPECT_NE(none.problem.find("has mode 0740"), std::string::npos) << none.problem;
}

}  // namespace
}  // namespace pc::linux_host
