// The current directory got and changed, and the DOS errors of a directory that cannot be entered.
#include "pc/dos/current_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pc/dos/dos_file.h"
#include "support/temp_directory.h"

namespace {

namespace dos = pc::dos;

// Moves between directories inside a temporary one, which is the current directory when a test
// begins. Each change is judged by the DOS error it returns and by the directory read back
// afterwards.
TEST(CurrentDirectoryTest, GetsAndChangesTheDirectory) {
  testsupport::TempDirectory node;
  node.Write("sub/file", "x");
  const std::string home = dos::GetCurrentDirectory();
  // Compared in canonical form, since the temporary path may lead through symbolic links that the
  // host resolves.
  EXPECT_EQ(std::filesystem::path(home), std::filesystem::canonical(node.Path()));

  EXPECT_EQ(dos::ChangeDirectory("sub"), dos::error::kNone);
  EXPECT_EQ(std::filesystem::path(dos::GetCurrentDirectory()), std::filesystem::path(home) / "sub");
  EXPECT_EQ(dos::ChangeDirectory(home), dos::error::kNone);
  EXPECT_EQ(dos::GetCurrentDirectory(), home);
}

TEST(CurrentDirectoryTest, DirectoryThatIsGoneIsPathNotFound) {
  testsupport::TempDirectory node;
  node.Write("file", "x");
  const std::string home = dos::GetCurrentDirectory();
  EXPECT_EQ(dos::ChangeDirectory(home + "/gone"), dos::error::kPathNotFound);
  // A regular file on the path gives the same error as a missing name, and neither attempt moves
  // the current directory.
  EXPECT_EQ(dos::ChangeDirectory(home + "/file"), dos::error::kPathNotFound);
  EXPECT_EQ(dos::GetCurrentDirectory(), home);
}

TEST(CurrentDirectoryTest, RemovedCurrentDirectoryReadsAsEmpty) {
  testsupport::TempDirectory node;
  node.Write("doomed/file", "x");
  ASSERT_EQ(dos::ChangeDirectory("doomed"), dos::error::kNone);
  std::filesystem::remove_all(node.Path() / "doomed");
  EXPECT_EQ(dos::GetCurrentDirectory(), "");
  // An absolute path still leads out, although the current directory no longer exists.
  EXPECT_EQ(dos::ChangeDirectory(node.Path().string()), dos::error::kNone);
}

}  // namespace
