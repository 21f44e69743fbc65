// The run directory is made as tmux makes its own, and used only when it is the user's own
// directory with no access for group or others.
#include "host/watch/run_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/temp_directory.h"

namespace pc::linux_host {
namespace {

// Runs OpenRunDirectory and RunDirectoryPath against real files and environment variables. Each
// fixture test gets a new temporary directory and points REELTROVE_RUN_DIR at an entry "run"
// inside it that does not exist yet, so the test itself decides what stands there. The outcome is
// read from the result's missing flag and problem text, an empty problem meaning the directory may
// be used. The variable belongs to the whole process, hence the unset in the destructor.
class RunDirectoryTest : public ::testing::Test {
 protected:
  RunDirectoryTest() : path_((temp_.Path() / "run").string()) {
    ::setenv("REELTROVE_RUN_DIR", path_.c_str(), 1);
  }
  ~RunDirectoryTest() override { ::unsetenv("REELTROVE_RUN_DIR"); }

  testsupport::TempDirectory temp_;
  std::string path_;
};

TEST_F(RunDirectoryTest, ADoorMakesItPrivateAndAWatcherMakesNothing) {
  // The watcher has to come first: the serving call creates the directory, and after it nothing
  // would be missing.
  const RunDirectory watching = OpenRunDirectory(RunDirectoryUse::kWatch);
  EXPECT_TRUE(watching.missing);
  EXPECT_FALSE(std::filesystem::exists(path_));
  const RunDirectory serving = OpenRunDirectory(RunDirectoryUse::kServe);
  EXPECT_EQ(serving.problem, "");
  struct stat made {};
  ASSERT_EQ(::stat(path_.c_str(), &made), 0);
  // The mask 07777 takes in the set-id and sticky bits too, so the mode must be exactly 0700.
  EXPECT_EQ(made.st_mode & 07777, 0700u);
  EXPECT_EQ(OpenRunDirectory(RunDirectoryUse::kWatch).problem, "");
}

TEST_F(RunDirectoryTest, OneOfAnotherKindOrOpenToOthersIsRefusedInWords) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
    const char* said;
  };
  // mkdir's mode is cut by the umask (0750 under 077 becomes 0700, which would be accepted), so
  // chmod sets the exact bits afterwards.
  const Case cases[] = {
      {"group may read", [](const std::string& p) { ::mkdir(p.c_str(), 0750); ::chmod(p.c_str(), 0750); },
       "has mode 0750: group and others must have no access (chmod 700 "},
      {"others may search", [](const std::string& p) { ::mkdir(p.c_str(), 0701); ::chmod(p.c_str(), 0701); },
       "has mode 0701"},
      {"a file", [](const std::string& p) { std::ofstream(p).put('x'); }, "is not a directory"},
      {"a link to a directory",
       [](const std::string& p) { ::mkdir((p + ".real").c_str(), 0700); ::symlink((p + ".real").c_str(), p.c_str()); },
       "is not a directory"},
  };
  for (const Case& test : cases) {
    std::filesystem::remove_all(path_);
    // remove_all on a link deletes the link and not its target, so the target directory is cleared
    // separately.
    std::filesystem::remove_all(path_ + ".real");
    test.make(path_);
    for (const RunDirectoryUse use : {RunDirectoryUse::kServe, RunDirectoryUse::kWatch}) {
      const RunDirectory directory = OpenRunDirectory(use);
      EXPECT_NE(directory.problem.find(test.said), std::string::npos) << test.name << ": " << directory.problem;
      EXPECT_NE(directory.problem.find(path_), std::string::npos) << test.name;
    }
  }
}

TEST_F(RunDirectoryTest, AnotherUsersIsTheirsButRootMayWatchIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the directory away";
  ASSERT_EQ(::mkdir(path_.c_str(), 0700), 0);
  ASSERT_EQ(::chown(path_.c_str(), 65534, 65534), 0);
  // The test runs as user 0 here, so serving from user 65534's directory is refused while watching
  // it is allowed.
  EXPECT_NE(OpenRunDirectory(RunDirectoryUse::kServe).problem.find("belongs to user 65534, not to user 0"),
            std::string::npos);
  EXPECT_EQ(OpenRunDirectory(RunDirectoryUse::kWatch).problem, "");
}

TEST(RunDirectoryPathTest, FromTheEnvironmentAsTmuxFindsItsOwn) {
  ::unsetenv("REELTROVE_RUN_DIR");
  ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  EXPECT_EQ(RunDirectoryPath(), "/run/user/1000/reeltrove");
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(RunDirectoryPath(), "/tmp/reeltrove-" + std::to_string(::geteuid()));
  ::setenv("REELTROVE_RUN_DIR", "/srv/run", 1);
  // The variable's value is the whole path: no "reeltrove" is appended, as it is to
  // XDG_RUNTIME_DIR.
  EXPECT_EQ(RunDirectoryPath(), "/srv/run");
  ::unsetenv("REELTROVE_RUN_DIR");
}

}  // namespace
}  // namespace pc::linux_host
