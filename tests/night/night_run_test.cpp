// A whole night run on the simulated machine: the commands it runs byte for byte, the run log,
// what it shows and what is left of the queue.
#include <string>

#include "night_fixture.h"
#include "pc/screen/console.h"
#include "support/case_name.h"

namespace dusktrove::testing {
namespace {

using namespace std::string_literals;

// The first two lines of dusktrov.cfg, the source and destination prefixes; each test adds its own
// third line, the volume mode. The s suffix on that line makes the sum a std::string, as two
// character arrays cannot be added.
constexpr char kPaths[] = "C:\\FILES\\\r\nC:\\RESTORE\\\r\n";
constexpr std::uint8_t kCompletedAttr = 0x12;  // green on blue

using NightRunTest = NightTest;

// In this mode the volume in each command comes from the request itself: 3 for the first, 12 for
// the second.
TEST_F(NightRunTest, MultiVolumeRunRestoresEachRequestWithItsVolume) {
  WriteFile("dusktrov.cfg", kPaths + "YES\r\n"s);
  WriteFile("flagfile", FlagfileRecord("3", "FOO.ZIP     ", "JOHN DOE") + FlagfileRecord("12", "BAR.ARC     ", "Ann Lee"));

  EXPECT_EQ(DuskTroveMain(), 0);

  ASSERT_EQ(machine.process.runs.size(), 2u);
  EXPECT_EQ(machine.process.runs[0].program, kComspec);
  // A NUL stands between the source and the destination. The s suffix keeps it and all that
  // follows in the expected text; as a plain C string it would end at the NUL. The five blanks
  // padding the name are kept in both paths, so six stand before /V=3: the padding and the
  // separator.
  EXPECT_EQ(Commands()[0], " /c TAPE restore  C:\\FILES\\FOO.ZIP     \0C:\\RESTORE\\FOO.ZIP      /V=3 > TLOG.LOG"s);
  EXPECT_EQ(Commands()[1], " /c TAPE restore  C:\\FILES\\BAR.ARC     \0C:\\RESTORE\\BAR.ARC      /V=12 > TLOG.LOG"s);
  // Three lines for each request, in the order user, file, volume, with the padding of the file
  // name kept.
  EXPECT_EQ(ReadFile("dusklog.log"), "JOHN DOE\r\nFOO.ZIP     \r\n3\r\nAnn Lee\r\nBAR.ARC     \r\n12\r\n");
  EXPECT_EQ(WindowRow(13).substr(0, 15), "Run Completed!!");
  EXPECT_EQ(WindowAttr(1, 13), kCompletedAttr);
  EXPECT_FALSE(Exists("flagfile"));
  EXPECT_FALSE(Exists("flagfile.run"));
  EXPECT_EQ(pc::console::TextAttr(), 0x0F);
}

// The records name volumes 3 and 12, so /V=1 in both commands can only come from the mode, not
// from the queue.
TEST_F(NightRunTest, SingleVolumeRunAlwaysNamesVolumeOne) {
  WriteFile("dusktrov.cfg", kPaths + "NO\r\n"s);
  WriteFile("flagfile", FlagfileRecord("3", "FOO.ZIP     ", "JOHN DOE") + FlagfileRecord("12", "BAR.ARC", "Ann Lee"));

  EXPECT_EQ(DuskTroveMain(), 0);

  ASSERT_EQ(Commands().size(), 2u);
  // The redirection is spelt differently in this mode: no blank after the > and one after the file
  // name, where multi-volume mode has "> TLOG.LOG" and ends there.
  EXPECT_EQ(Commands()[0], " /c TAPE restore  C:\\FILES\\FOO.ZIP     \0C:\\RESTORE\\FOO.ZIP      /V=1 >TLOG.LOG "s);
  EXPECT_EQ(Commands()[1], " /c TAPE restore  C:\\FILES\\BAR.ARC\0C:\\RESTORE\\BAR.ARC /V=1 >TLOG.LOG "s);
  // The log keeps the volume the caller asked for, 3 and 12, although both commands ran with
  // volume 1.
  EXPECT_EQ(ReadFile("dusklog.log"), "JOHN DOE\r\nFOO.ZIP     \r\n3\r\nAnn Lee\r\nBAR.ARC\r\n12\r\n");
  EXPECT_EQ(WindowRow(10), "          Single volume Mode Active           ");
  EXPECT_EQ(WindowRow(12), "       Restoring File.... Please Wait         ");
  EXPECT_FALSE(Exists("flagfile"));
}

class MultiVolumeSpellingTest : public NightTest, public ::testing::WithParamInterface<const char*> {};

// The match is exact as to case and blanks: "no", "NO " and an empty line all leave multi-volume
// mode on. The request asks for volume 7, not 1, so that the command itself shows which mode was
// taken.
TEST_P(MultiVolumeSpellingTest, AnythingButExactlyNoIsMultiVolume) {
  WriteFile("dusktrov.cfg", kPaths + std::string(GetParam()) + "\r\n");
  WriteFile("flagfile", FlagfileRecord("7", "FOO.ZIP", "JOHN DOE"));

  DuskTroveMain();

  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_TRUE(Commands()[0].ends_with(" /V=7 > TLOG.LOG")) << Commands()[0];
  EXPECT_EQ(WindowRow(10), "          Multi-Volume Mode Active            ");
}

// Names of parameterized tests must be unique and made of letters, digits or underscores, so
// values such as "NO ", " NO" and the empty one need SpeltName to spell them out.
INSTANTIATE_TEST_SUITE_P(Spellings, MultiVolumeSpellingTest, ::testing::Values("no", "No", "NO ", " NO", "", "YES"),
                         [](const ::testing::TestParamInfo<const char*>& test) {
                           return testsupport::SpeltName(test.param);
                         });

// The prefixes are put before the file name as they stand, with no separator added: C:\FILES and
// FOO.ZIP give C:\FILESFOO.ZIP.
TEST_F(NightRunTest, SourcePathWithoutBackslashIsJoinedUnchanged) {
  WriteFile("dusktrov.cfg", "C:\\FILES\r\nRESTORE\r\nNO\r\n");
  WriteFile("flagfile", FlagfileRecord("1", "FOO.ZIP", "JOHN DOE"));
  DuskTroveMain();
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0], " /c TAPE restore  C:\\FILESFOO.ZIP\0RESTOREFOO.ZIP /V=1 >TLOG.LOG "s);
}

// With only the source line present, the destination is the bare file name, and the missing mode
// line counts as multi-volume, hence /V=2.
TEST_F(NightRunTest, ShortConfigurationLeavesTheRestEmpty) {
  WriteFile("dusktrov.cfg", "C:\\FILES\\\r\n");
  WriteFile("flagfile", FlagfileRecord("2", "FOO.ZIP", "JOHN DOE"));
  DuskTroveMain();
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0], " /c TAPE restore  C:\\FILES\\FOO.ZIP\0FOO.ZIP /V=2 > TLOG.LOG"s);
}

// A line end after the last record (as an editor leaves it) ends the queue: it starts no request.
TEST_F(NightRunTest, TrailingEmptyLineStartsNoRequest) {
  WriteFile("flagfile", FlagfileRecord("4", "FOO.ZIP", "JOHN DOE") + "\r\n");

  EXPECT_EQ(DuskTroveMain(), 0);

  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(ReadFile("dusklog.log"), "JOHN DOE\r\nFOO.ZIP\r\n4\r\n");
}

// ERROR in the volume field stops the run at that record. The request for volume 5 behind it is
// neither run nor logged, and is gone once flagfile is removed.
TEST_F(NightRunTest, ErrorRecordEndsTheRequestsAndTheRestGoesWithTheFile) {
  WriteFile("flagfile", FlagfileRecord("3", "FOO.ZIP", "JOHN DOE") + FlagfileRecord("ERROR", "X", "Y") +
                            FlagfileRecord("5", "BAR.ARC", "Ann Lee"));

  DuskTroveMain();

  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(ReadFile("dusklog.log"), "JOHN DOE\r\nFOO.ZIP\r\n3\r\n");
  EXPECT_EQ(WindowRow(13).substr(0, 15), "Run Completed!!");
  EXPECT_FALSE(Exists("flagfile"));
}

// An empty queue is still a queue: it is taken and removed, and the run completes, unlike a
// missing one. With no request shown before it, the closing message stands in row 1 instead of row
// 13.
TEST_F(NightRunTest, EmptyFlagfileRunsNothingAndCompletesAtTheTop) {
  WriteFile("flagfile", "");

  EXPECT_EQ(DuskTroveMain(), 0);

  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(WindowRow(1).substr(0, 15), "Run Completed!!");
  EXPECT_EQ(WindowAttr(1, 1), kCompletedAttr);
  EXPECT_FALSE(Exists("flagfile"));
}

// The second is measured on the simulated machine's clock, so it can be checked to the exact
// millisecond.
TEST_F(NightRunTest, NoFlagfileIsNothingToDoForOneSecondAndCreatesTheLog) {
  const std::int64_t start = machine.clock.NowMs();

  EXPECT_EQ(DuskTroveMain(), 0);

  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(WindowRow(5), "             Nothing To Do!!!!                ");
  // Column 14 holds the N of "Nothing", after 13 blanks.
  EXPECT_EQ(WindowAttr(14, 5), 0x17);  // the start colour on blue
  EXPECT_EQ(machine.clock.NowMs() - start, 1000);
  EXPECT_TRUE(Exists("dusklog.log"));
  EXPECT_EQ(ReadFile("dusklog.log"), "");
}

// A run without a queue creates a missing log but neither empties nor adds to one that is there.
TEST_F(NightRunTest, NoFlagfileLeavesAnExistingLogAsItIs) {
  WriteFile("dusklog.log", "OLD\r\nENTRY.ZIP\r\n1\r\n");
  DuskTroveMain();
  EXPECT_EQ(ReadFile("dusklog.log"), "OLD\r\nENTRY.ZIP\r\n1\r\n");
}

// The fixture sets COMSPEC anew for each test, so it has to be unset here before the run, and the
// change does not reach the tests after this one.
TEST_F(NightRunTest, ComspecUnsetRunsBinSh) {
  ::unsetenv("COMSPEC");
  WriteFile("flagfile", FlagfileRecord("1", "FOO.ZIP", "JOHN DOE"));
  DuskTroveMain();
  ASSERT_EQ(machine.process.runs.size(), 1u);
  EXPECT_EQ(machine.process.runs[0].program, "/bin/sh");
}

}  // namespace
}  // namespace dusktrove::testing
