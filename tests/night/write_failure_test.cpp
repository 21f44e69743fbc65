// Every write of the night run is checked: a log that cannot be written (here a directory stands in
// its name's place) is named on stderr and in the system log with the reason, once per file, and
// the run ends with exit code 1; the restore still counts and the queue is done with.
#include <filesystem>
#include <string>
#include <vector>

#include "night_fixture.h"

namespace dusktrove::testing {
namespace {

using WriteFailureTest = ReportedNightTest;

TEST_F(WriteFailureTest, ARunLogThatCannotBeWrittenIsNamedAndTheRestoresCount) {
  std::filesystem::create_directory("dusklog.log");
  WriteFile("flagfile", FlagfileRecord("1", "A.ZIP", "Ann") + FlagfileRecord("2", "B.ZIP", "Bo"));

  EXPECT_EQ(DuskTroveMain(), 1);

  EXPECT_EQ(Commands().size(), 2u);
  EXPECT_FALSE(Exists("flagfile"));
  EXPECT_FALSE(Exists("flagfile.run"));
  const std::string said = "night run: cannot write dusklog.log (DOS error 5: not a regular file); 3 writes lost";
  EXPECT_EQ(reports, (std::vector<std::string>{"dusktrove: " + said}));
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"restored: volume 1 file \"A.ZIP\" for Ann",
                                                      "restored: volume 2 file \"B.ZIP\" for Bo",
                                                      "night run: 2 requests, 2 restored, 0 failed", said}));
  EXPECT_EQ(WindowRow(13).substr(0, 15), "Run Completed!!");
}

TEST_F(WriteFailureTest, AFailureLogThatCannotBeWrittenIsNamed) {
  std::filesystem::create_directory("duskfail.log");
  WriteFile("flagfile", FlagfileRecord("1", "A.ZIP", "Ann"));
  machine.process.outcome = pc::ExecOutcome{0, 1};

  EXPECT_EQ(DuskTroveMain(), 1);

  EXPECT_EQ(ReadFile("flagfile"), FlagfileRecord("1", "A.ZIP", "Ann"));
  EXPECT_EQ(reports.back(), "dusktrove: night run: cannot write duskfail.log (DOS error 5: not a regular file); 1 "
                            "write lost");
}

// TAPE's exit code 3: restored, but TLOG.LOG or tapehist.log could not be written (TAPE's own line
// on stderr says which and why).
TEST_F(WriteFailureTest, ARestoreTapeCouldNotRecordCountsAndIsSaid) {
  WriteFile("flagfile", FlagfileRecord("1", "A.ZIP", "Ann"));
  machine.process.outcome = pc::ExecOutcome{0, 3};

  EXPECT_EQ(DuskTroveMain(), 1);

  EXPECT_FALSE(Exists("flagfile"));
  EXPECT_FALSE(Exists("duskfail.log"));
  const std::string said = "night run: TAPE could not record 1 restore in TLOG.LOG or tapehist.log (its own line on "
                           "stderr says which and why)";
  EXPECT_EQ(reports, (std::vector<std::string>{"dusktrove: " + said}));
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"restored: volume 1 file \"A.ZIP\" for Ann",
                                                      "night run: 1 request, 1 restored, 0 failed", said}));
}

}  // namespace
}  // namespace dusktrove::testing
