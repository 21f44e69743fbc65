// A run that is killed goes on, at the next run, after the last request it finished: the progress
// mark beside the work file counts them. A request killed part-way is done again; none that
// finished is.
#include <string>
#include <vector>

#include "night_fixture.h"
#include "pc/program/halt.h"

namespace dusktrove::testing {
namespace {

class ProgressMarkTest : public NightTest {
 protected:
  // A run whose command for the nth request never returns: the runner dies in it.
  void RunKilledDuring(std::size_t nth) {
    machine.process.onRun = [this, nth](const pc::sim::ProgramRun&) {
      if (machine.process.runs.size() == nth) throw KilledRun{};
      return pc::ExecOutcome{};
    };
    pc::SetErrorReport([](const std::string&) {});
    EXPECT_EQ(DuskTroveMain(), 255);  // the program's end, mid-request, as an unexpected failure
    pc::SetErrorReport(nullptr);
    machine.process.onRun = nullptr;
  }

  struct KilledRun {};
};

TEST_F(ProgressMarkTest, AKilledRunIsTakenUpAfterTheLastFinishedRequest) {
  WriteFile("flagfile", FlagfileRecord("1", "A.ZIP", "Ann") + FlagfileRecord("2", "B.ZIP", "Bo") +
                            FlagfileRecord("3", "C.ZIP", "Cy"));
  RunKilledDuring(2);
  EXPECT_TRUE(Exists("flagfile.run"));
  EXPECT_EQ(ReadFile("flagfile.don"), "done 0 outcomes 0\r\ndone 1 outcomes " +
                                           std::to_string(ReadFile("flagfile.out").size()) + "\r\n");

  EXPECT_EQ(DuskTroveMain(), 0);

  EXPECT_EQ(Volumes(), (std::vector<std::string>{"1", "2", "2", "3"}));
  EXPECT_EQ(ReadFile("dusklog.log"), "Ann\r\nA.ZIP\r\n1\r\nBo\r\nB.ZIP\r\n2\r\nCy\r\nC.ZIP\r\n3\r\n");
  EXPECT_FALSE(Exists("flagfile.run"));
  EXPECT_FALSE(Exists("flagfile.don"));
}

TEST_F(ProgressMarkTest, RunsKilledAgainAndAgainStillGetThrough) {
  WriteFile("flagfile", FlagfileRecord("1", "A.ZIP", "Ann") + FlagfileRecord("2", "B.ZIP", "Bo") +
                            FlagfileRecord("3", "C.ZIP", "Cy"));
  RunKilledDuring(2);  // request 1 done, 2 killed
  RunKilledDuring(4);  // 2 done, 3 killed
  EXPECT_EQ(DuskTroveMain(), 0);
  EXPECT_EQ(Volumes(), (std::vector<std::string>{"1", "2", "2", "3", "3"}));
}

TEST_F(ProgressMarkTest, AMarkLeftWithoutItsWorkFileCountsNothingOfTheNextQueue) {
  WriteFile("flagfile.don", "done 5\r\n");
  WriteFile("flagfile", FlagfileRecord("1", "A.ZIP", "Ann"));
  EXPECT_EQ(DuskTroveMain(), 0);
  EXPECT_EQ(Volumes(), (std::vector<std::string>{"1"}));
  EXPECT_FALSE(Exists("flagfile.don"));
}

// What a power cut leaves of the mark: the last whole entry counts, and what a cut stopped part-way
// (a run of NULs where the file's size reached the disk without its bytes, part of an entry), before
// it or at the end, is no entry.
struct LeftMark {
  std::string name;
  std::string mark;
  std::vector<std::string> volumesRestored;  // by the run that takes the work file up
};

class LeftMarkTest : public ProgressMarkTest, public ::testing::WithParamInterface<LeftMark> {};

TEST_P(LeftMarkTest, CountsItsLastWholeEntry) {
  WriteFile("flagfile.run", FlagfileRecord("1", "A.ZIP", "Ann") + FlagfileRecord("2", "B.ZIP", "Bo") +
                                FlagfileRecord("3", "C.ZIP", "Cy"));
  WriteFile("flagfile.don", GetParam().mark);
  EXPECT_EQ(DuskTroveMain(), 0);
  EXPECT_EQ(Volumes(), GetParam().volumesRestored);
  EXPECT_FALSE(Exists("flagfile.don"));
}

INSTANTIATE_TEST_SUITE_P(
    Marks, LeftMarkTest,
    ::testing::Values(LeftMark{"TwoEntries", "done 1\r\ndone 2\r\n", {"3"}},
                      LeftMark{"NulsAtTheEnd", "done 1\r\n" + std::string(8, '\0'), {"2", "3"}},
                      LeftMark{"NulsThenAnEntry", "done 1\r\n" + std::string(8, '\0') + "done 2\r\n", {"3"}},
                      LeftMark{"PartOfAnEntryThenAnEntry", "done 1\r\ndone 2done 2\r\n", {"3"}},
                      LeftMark{"AnEntryWithoutItsLineEnd", "done 1\r\ndone 2", {"2", "3"}},
                      LeftMark{"NoCount", "\xff\x00garbled", {"1", "2", "3"}},
                      LeftMark{"ACountOfAnOlderRunner", "2\r\n", {"1", "2", "3"}}),
    [](const ::testing::TestParamInfo<LeftMark>& param) { return param.param.name; });

}  // namespace
}  // namespace dusktrove::testing
