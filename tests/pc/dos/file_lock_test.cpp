// The exclusive lock on an open file and the check that its name still refers to it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>

#include <filesystem>
#include <fstream>

#include "pc/dos/dos_file.h"
#include "pc/dos/file_lock.h"
#include "support/temp_directory.h"

namespace pc::dos {
namespace {

class FileLockTest : public ::testing::Test {
 protected:
  FileLockTest() { directory_.Write("flagfile", "1\r\n"); }
  testsupport::TempDirectory directory_;  // the current directory while the test runs
};

TEST_F(FileLockTest, LockKeepsOtherHoldersOutUntilUnlocked) {
  File holder;
  ASSERT_EQ(holder.Open("FLAGFILE", OpenMode::kRead), error::kNone);
  ASSERT_EQ(LockExclusive(holder), error::kNone);
  File other;
  ASSERT_EQ(other.Open("flagfile", OpenMode::kReadWrite), error::kNone);
  EXPECT_NE(::flock(other.Descriptor(), LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(Unlock(holder), error::kNone);
  EXPECT_EQ(::flock(other.Descriptor(), LOCK_EX | LOCK_NB), 0);
}

TEST_F(FileLockTest, NameNoLongerRefersToARenamedOrReplacedFile) {
  File holder;
  ASSERT_EQ(holder.Open("flagfile", OpenMode::kRead), error::kNone);
  EXPECT_TRUE(NameRefersTo("FlagFile", holder));
  ASSERT_EQ(RenameFile("flagfile", "flagfile.run"), error::kNone);
  EXPECT_FALSE(NameRefersTo("flagfile", holder));
  std::ofstream("flagfile") << "2\r\n";
  EXPECT_FALSE(NameRefersTo("flagfile", holder));
  EXPECT_TRUE(NameRefersTo("flagfile.run", holder));
}

// The check reads the directory listing; a name that is a symbolic link is listed as the link, and
// counts as the file it leads to.
TEST_F(FileLockTest, NameThatIsASymbolicLinkRefersToTheFileItLeadsTo) {
  std::filesystem::create_symlink("flagfile", "queue");
  File holder;
  ASSERT_EQ(OpenLocked("queue", OpenMode::kAppendOrCreate, holder), error::kNone);
  EXPECT_TRUE(NameRefersTo("queue", holder));
  EXPECT_TRUE(NameRefersTo("flagfile", holder));
}

}  // namespace
}  // namespace pc::dos
