// The read-only mark is the file's write permission bits, whoever runs the program.
#include "pc/dos/file_attributes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_directory.h"

namespace pc::dos {
namespace {

namespace fs = std::filesystem;

TEST(FileAttributesTest, NoWriteBitAtAllIsReadOnly) {
  testsupport::TempDirectory dir;
  dir.Write("Node/Door.Sys", "x");
  const fs::path file = dir.Path() / "Node/Door.Sys";
  EXPECT_FALSE(IsReadOnly("NODE\\DOOR.SYS"));
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(IsReadOnly("NODE\\DOOR.SYS"));
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_write);
  EXPECT_FALSE(IsReadOnly("node\\door.sys"));  // writable by someone: the host's own rules decide
  EXPECT_FALSE(IsReadOnly("node\\missing"));
}

}  // namespace
}  // namespace pc::dos
