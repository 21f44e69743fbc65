// Which RBBS drop file a node reads: DORINFO1.DEF as ever, the node's own DORINFOn.DEF, the one in
// the directory, the one --drop-file names; and what the sysop is told when several could be meant.
#include "door/setup/dorinfo_name.h"

#include <gtest/gtest.h>

#include "door/caller_info.h"
#include "door/setup/door_options.h"
#include "door/setup/setup_fixture.h"

namespace reeltrove::testing {
namespace {

// Checks the name DorinfoFileName gives for the drop file, from the files lying in the drop-file
// directory, the node named and the --drop-file option. Each test writes files under node/ in a
// temporary directory, sets the options and CallerInfo.DropFilePath, and then asks for the name.
// The function is called directly, without a reader, so the contents of the files do not matter.
class DorinfoNameTest : public SetupTest {};

TEST_F(DorinfoNameTest, TheNodesOwnThenTheFirstThenTheOnlyOne) {
  struct Case {
    const char* title;
    std::vector<const char*> files;  // in the node's directory
    const char* node;                // --node, or empty
    const char* expected;
  };
  const Case cases[] = {
      {"DORINFO1.DEF as ever", {"DORINFO1.DEF"}, "", "DORINFO1.DEF"},
      {"the one there, in any case", {"dorinfo2.def"}, "", "DORINFO2.DEF"},
      {"DORINFO1.DEF before another", {"DORINFO1.DEF", "DORINFO3.DEF"}, "", "DORINFO1.DEF"},
      {"the node's own before DORINFO1.DEF", {"DORINFO1.DEF", "DORINFO3.DEF"}, "3", "DORINFO3.DEF"},
      {"a node of two digits", {"DORINFO12.DEF"}, "12", "DORINFO12.DEF"},
      {"DORINFO1.DEF when the node's own is not there", {"DORINFO1.DEF"}, "4", "DORINFO1.DEF"},
      {"the node's own named when nothing is there", {"DORINFO3.DEF"}, "4", "DORINFO4.DEF"},
      {"DORINFO1.DEF named when nothing is there", {}, "", "DORINFO1.DEF"},
      {"DORINFO1.DEF named when several could be meant", {"DORINFO2.DEF", "DORINFO3.DEF"}, "", "DORINFO1.DEF"},
  };
  for (const Case& test : cases) {
    FreshProgram();
    // FreshProgram resets the program but not the disk: a DORINFO1.DEF left by one case would win
    // over the dorinfo2.def of the next.
    std::filesystem::remove_all(dir.Path() / "node");
    std::filesystem::create_directory(dir.Path() / "node");
    for (const char* file : test.files) dir.Write(std::string("node/") + file, "x\r\n");
    ChangeDoorOptions().Node = test.node;
    CallerInfo.DropFilePath = "node\\";
    EXPECT_EQ(DorinfoFileName(), test.expected) << test.title;
  }
}

TEST_F(DorinfoNameTest, SeveralWithNoNodeNamedAreNamedToTheSysop) {
  dir.Write("node/DORINFO2.DEF", "x\r\n");
  dir.Write("node/DORINFO3.DEF", "x\r\n");
  CallerInfo.DropFilePath = "node\\";
  // On a shown screen the notice would be held back; unseen, it reaches log at once, so this must
  // come before the call.
  Unseen();
  EXPECT_EQ(DorinfoFileName(), "DORINFO1.DEF");
  EXPECT_NE(log.find("several RBBS drop files in "), std::string::npos) << log;
  EXPECT_NE(log.find("(DORINFO2.DEF, DORINFO3.DEF): name the node with --node N"), std::string::npos) << log;
}

TEST_F(DorinfoNameTest, TheDropFileOptionNamesItWhateverElseLies) {
  dir.Write("node/DORINFO1.DEF", "x\r\n");
  // Neither the DORINFO1.DEF that lies there nor node 1 counts against it. No dorinfo7.def is on
  // the disk, and only the path's last component comes back, in capitals.
  ChangeDoorOptions().DropFile = "/bbs/node/dorinfo7.def";
  ChangeDoorOptions().Node = "1";
  CallerInfo.DropFilePath = "node\\";
  EXPECT_EQ(DorinfoFileName(), "DORINFO7.DEF");
}

}  // namespace
}  // namespace reeltrove::testing
