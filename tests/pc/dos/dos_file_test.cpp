// DOS names on the host: drive prefixes, backslashes, letter case, and the errors told apart.
#include "pc/dos/dos_file.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pc::dos
