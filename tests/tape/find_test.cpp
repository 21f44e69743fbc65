// TAPE find: a member or a directory's members looked for on a volume, named as restore names
// them, and the lines that say why not.
#include "tape/tape_fixture.h"

namespace tape::testing {
namespace {

TEST_F(TapeTest, FindSaysWhetherTheVolumeHoldsAMemberOrADirectory) {
  WriteVolume("vol.tar", {{"files/foo.zip", "foo"}, {"files/sub/bar.zip", "bar"}, {"filesonly.txt", "x"}});
  WriteFile("tape.cfg", "1 vol.tar\n2 missing.tar\n");
  const struct {
    std::vector<std::string> command;
    int exitCode;
    std::string line;
  } cases[] = {
      {{"find", "C:\\FILES\\FOO.ZIP", "/V=1"}, 0, "Found files/foo.zip on volume 1\n"},
      {{"find", "C:\\FILES\\", "/V=1"}, 0, "Found files/foo.zip on volume 1\n"},
      {{"find", "files/sub/", "/V=1"}, 0, "Found files/sub/bar.zip on volume 1\n"},
      {{"find", "C:\\FILE\\", "/V=1"}, 1, "TAPE: C:\\FILE\\ is not on volume 1\n"},  // not a prefix of filesonly.txt
      {{"find", "C:\\FILES\\NONE.ZIP", "/V=1"}, 1, "TAPE: C:\\FILES\\NONE.ZIP is not on volume 1\n"},
      {{"find", "C:\\FILES\\", "/V=2"}, 1, "TAPE: volume 2 (missing.tar) cannot be read: No such file or directory\n"},
      {{"find", "C:\\FILES\\", "/V=3"}, 1, "TAPE: volume 3 is not listed in tape.cfg\n"},
      {{"find", "/V=1"}, 2, "TAPE: find takes a SOURCE and /V=n (TAPE --help shows the commands)\n"},
  };
  for (const auto& test : cases) {
    const TapeRun run = Tape(test.command);
    EXPECT_EQ(run.exitCode, test.exitCode) << test.command[1];
    EXPECT_EQ(run.out, test.line) << test.command[1];
  }
  EXPECT_FALSE(std::filesystem::exists("out"));
}

}  // namespace
}  // namespace tape::testing
