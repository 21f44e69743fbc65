// DOS wildcards over names, and the search of a directory for the regular files that fit.
#include "pc/dos/find_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_directory.h"

namespace {

namespace dos = pc::dos;

// Checks name matching by itself on a table of patterns, then the directory search that applies
// such patterns to real entries. In the table "?" stands for exactly one character and "*" for any
// number, even none, so DORINFO.DEF fits DORINFO*.DEF but not DORINFO?.DEF.
TEST(FindFilesTest, WildcardsAndLetterCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"DORINFO?.DEF", "DORINFO2.DEF", true},  {"DORINFO?.DEF", "dorinfo2.def", true},
      {"DORINFO?.DEF", "DORINFO.DEF", false},  {"DORINFO?.DEF", "DORINFO12.DEF", false},
      {"DORINFO*.DEF", "DORINFO12.DEF", true}, {"DORINFO*.DEF", "DORINFO.DEF", true},
      {"DORINFO*.DEF", "DORINFO1.DEFX", false}, {"door.sys", "DOOR.SYS", true},
      {"door.sys", "door.sy", false},          {"*", "", true},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(dos::NameMatches(test.pattern, test.name), test.matches) << test.pattern << " " << test.name;
  }
}

TEST(FindFilesTest, OnlyRegularFilesThatFitSorted) {
  testsupport::TempDirectory dir;
  dir.Write("Node/dorinfo3.def", "x");
  dir.Write("Node/DORINFO2.DEF", "x");
  dir.Write("Node/DORINFO1.TXT", "x");
  // Its name fits the pattern, so only its being a directory keeps it out of the result.
  std::filesystem::create_directory(dir.Path() / "Node" / "DORINFO4.DEF");
  EXPECT_EQ(dos::FindFiles("NODE\\", "DORINFO?.DEF"), (std::vector<std::string>{"DORINFO2.DEF", "dorinfo3.def"}));
  EXPECT_EQ(dos::FindFiles("c:node", "*.txt"), (std::vector<std::string>{"DORINFO1.TXT"}));
  // A missing directory gives an empty list, the same as one where nothing fits.
  EXPECT_TRUE(dos::FindFiles("missing\\", "*").empty());
}

}  // namespace
