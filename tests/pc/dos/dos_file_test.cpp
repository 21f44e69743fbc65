// DOS names on the host: drive prefixes, backslashes, letter case, and the errors told apart.
#include "pc/dos/dos_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace pc::dos {
namespace {

TEST(DosFileTest, NamesAreMatchedWithoutRegardToCase) {
  testsupport::TempDirectory dir;
  dir.Write("Node1/Door.Sys", "x");
  EXPECT_EQ(HostPath("NODE1\\DOOR.SYS"), "Node1/Door.Sys");
  EXPECT_EQ(HostPath("c:node1\\door.sys"), "Node1/Door.Sys");
  EXPECT_EQ(HostPath("node1/door.sys"), "Node1/Door.Sys");
  EXPECT_EQ(HostPath("node1\\new.txt"), "Node1/new.txt");
  EXPECT_EQ(HostPath(dir.Path().string() + "\\NODE1\\DOOR.SYS"), dir.Path().string() + "/Node1/Door.Sys");
  EXPECT_EQ(HostPath("\\"), "/");
}

TEST(DosFileTest, NamesDifferingOnlyInCaseAreChosenTheSameWayEveryTime) {
  struct Case {
    std::vector<std::string> entries;
    const char* asked;
    const char* chosen;
  };
  const Case cases[] = {
      {{"users", "USERS", "Users"}, "Users", "Users"},  // the exact spelling
      {{"users", "USERS", "uSers"}, "Users", "USERS"},  // then the one in capitals
      {{"users", "uSers", "usERS"}, "Users", "uSers"},  // then the smallest, byte by byte
      {{"usERS", "uSers", "users"}, "USERs", "uSers"},
  };
  for (const Case& test : cases) {
    testsupport::TempDirectory dir;
    for (const std::string& entry : test.entries) dir.Write(entry, entry);
    EXPECT_EQ(HostPath(test.asked), test.chosen) << test.asked;
  }
}

TEST(DosFileTest, MissingFileAndMissingPathAreToldApart) {
  testsupport::TempDirectory dir;
  dir.Write("there/file", "x");
  File file;
  EXPECT_EQ(file.Open("THERE\\nofile", OpenMode::kRead), error::kFileNotFound);
  EXPECT_EQ(file.Open("nowhere\\file", OpenMode::kRead), error::kPathNotFound);
  EXPECT_EQ(file.Open("there", OpenMode::kRead), error::kAccessDenied);
  EXPECT_EQ(file.Open("THERE\\FILE", OpenMode::kReadWrite), error::kNone);
}

TEST(DosFileTest, CreateWriteReadDelete) {
  testsupport::TempDirectory dir;
  File file;
  ASSERT_EQ(file.Open("made", OpenMode::kCreate), error::kNone);
  ASSERT_EQ(file.Write("hello", 5), error::kNone);
  EXPECT_EQ(file.Size(), 5);
  ASSERT_EQ(file.Seek(1), error::kNone);
  char buffer[8] = {};
  int readError = 0;
  EXPECT_EQ(file.Read(buffer, sizeof buffer, &readError), 4);
  EXPECT_STREQ(buffer, "ello");
  EXPECT_EQ(file.Close(), error::kNone);
  EXPECT_EQ(DeleteFile("MADE"), error::kNone);
  EXPECT_EQ(DeleteFile("MADE"), error::kFileNotFound);
}

// The request queue of a directory a group shares (set-group-ID): every file made in it is
// writable by the group whatever the creator's umask, so that the doors of several accounts and
// the night run can all append to it and write it back; elsewhere the umask rules, and a file that
// was there keeps its mode.
TEST(DosFileTest, FilesMadeInAGroupsDirectoryAreTheGroups) {
  struct Case {
    const char* directory;
    mode_t directoryMode;
    mode_t umask;
    OpenMode mode;
    mode_t made;
  };
  const Case cases[] = {
      {"shared", 02775, 022, OpenMode::kAppendOrCreate, 0664},
      {"shared", 02770, 077, OpenMode::kCreate, 0660},
      {"shared", 02770, 027, OpenMode::kOpenOrCreate, 0660},
      {"shared", 02775, 002, OpenMode::kCreate, 0664},
      {"private", 0755, 022, OpenMode::kAppendOrCreate, 0644},
      {"private", 0700, 077, OpenMode::kCreate, 0600},
  };
  for (const Case& test : cases) {
    testsupport::TempDirectory dir;
    ASSERT_EQ(::mkdir(test.directory, 0700), 0);
    ASSERT_EQ(::chmod(test.directory, test.directoryMode), 0);
    const mode_t previous = ::umask(test.umask);
    File file;
    const std::string name = std::string(test.directory) + "\\FLAGFILE";
    EXPECT_EQ(file.Open(name, test.mode), error::kNone) << name;
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(HostPath(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, test.made) << test.directory << " umask " << test.umask;
  }

  testsupport::TempDirectory dir;
  ASSERT_EQ(::mkdir("shared", 0700), 0);
  ASSERT_EQ(::chmod("shared", 02775), 0);
  dir.Write("shared/flagfile", "");
  ASSERT_EQ(::chmod("shared/flagfile", 0644), 0);
  File file;
  EXPECT_EQ(file.Open("shared\\FLAGFILE", OpenMode::kAppendOrCreate), error::kNone);
  struct stat info {};
  ASSERT_EQ(::stat("shared/flagfile", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u) << "a file that was there keeps its mode";
}

}  // namespace
}  // namespace pc::dos
