// A run that is killed goes on, at the next run, after the last request it finished: the progress
// mark beside the work file counts them. A request killed part-way is done again; none that
// finished is.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "night/night_report.h"
#include "night_fixture.h"
#include "pc/dos/outcome_record.h"
#include "pc/dos/shared_append.h"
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

// A power cut after several restored requests whose entries the kernel had not yet written: their
// outcomes are on the disk, the mark holds less. The queue holds one request twice, and a door
// told a caller of an outcome while the run went on (a TOLD record between the runner's).
struct CutMark {
  std::string name;
  // What the cut left of the killed run's mark, from its entries (each with its line end).
  std::function<std::string(const std::vector<std::string>&)> left;
};

class CutMarkTest : public ProgressMarkTest, public ::testing::WithParamInterface<CutMark> {
 protected:
  // Requests 1 to 3 restored (the third the first again), a door's TOLD record of the first's
  // outcome appended while the second ran, the run killed in the fourth's command. Returns the
  // entries of the mark it left, each with its line end.
  std::vector<std::string> RunKilledAfterThree() {
    WriteFile("flagfile", FlagfileRecord("1", "A.ZIP", "Ann") + FlagfileRecord("2", "B.ZIP", "Bo") +
                              FlagfileRecord("1", "A.ZIP", "Ann") + FlagfileRecord("3", "C.ZIP", "Cy") +
                              FlagfileRecord("4", "D.ZIP", "Di"));
    machine.process.onRun = [this](const pc::sim::ProgramRun&) {
      if (machine.process.runs.size() == 2) {
        std::vector<pc::OutcomeRecord> records;
        EXPECT_EQ(pc::ReadOutcomes(0, records), 0);
        EXPECT_EQ(pc::AppendWholeRecord(pc::kOutcomeFile, pc::OutcomeRecordText(pc::ToldRecord(records.at(0)))), 0);
      }
      if (machine.process.runs.size() == 4) throw KilledRun{};
      return pc::ExecOutcome{};
    };
    pc::SetErrorReport([](const std::string&) {});
    EXPECT_EQ(DuskTroveMain(), 255);
    pc::SetErrorReport(nullptr);
    machine.process.onRun = nullptr;
    std::vector<std::string> entries;
    std::istringstream mark(ReadFile("flagfile.don"));
    for (std::string line; std::getline(mark, line);) entries.push_back(line + "\n");
    EXPECT_EQ(entries.size(), 4u);  // done 0 to done 3
    return entries;
  }

  static std::string Report() {
    std::ostringstream text;
    WriteReport(ReportForm::kText, text);
    return text.str();
  }
};

TEST_P(CutMarkTest, RequestsWhoseOutcomesAreRecordedAreFinishedNotCarriedOutAgain) {
  const std::vector<std::string> entries = RunKilledAfterThree();
  ASSERT_EQ(entries.size(), 4u);
  WriteFile("flagfile.don", GetParam().left(entries));

  const std::string report = Report();
  // The report counts them finished too: the first request it lists as kept is the one killed.
  const std::string kept = "kept in flagfile.run (a run did not finish it; the next run goes on)  ";
  EXPECT_EQ(report.find(kept), report.find(kept + "volume 3 C.ZIP for Cy\n")) << report;
  EXPECT_NE(report.find(kept + "volume 4 D.ZIP for Di\n"), std::string::npos) << report;

  EXPECT_EQ(DuskTroveMain(), 0);

  // Only the request the run was killed in is carried out again.
  EXPECT_EQ(Volumes(), (std::vector<std::string>{"1", "2", "1", "3", "3", "4"}));
  std::vector<pc::OutcomeRecord> records;
  ASSERT_EQ(pc::ReadOutcomes(0, records), 0);
  std::string outcomes;
  for (const pc::OutcomeRecord& record : records) {
    outcomes += std::string(pc::OutcomeWord(record.kind)) + " " + record.request.Volume + ",";
  }
  EXPECT_EQ(outcomes, "RESTORED 1,TOLD 1,RESTORED 2,RESTORED 1,RESTORED 3,RESTORED 4,");
  EXPECT_EQ(ReadFile("dusklog.log"), "Ann\r\nA.ZIP\r\n1\r\nBo\r\nB.ZIP\r\n2\r\nAnn\r\nA.ZIP\r\n1\r\n"
                                     "Cy\r\nC.ZIP\r\n3\r\nDi\r\nD.ZIP\r\n4\r\n");
  EXPECT_FALSE(Exists("flagfile.run"));
  EXPECT_FALSE(Exists("flagfile.don"));
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, CutMarkTest,
    ::testing::Values(
        CutMark{"OnlyTheFirstEntry", [](const std::vector<std::string>& e) { return e[0]; }},
        CutMark{"NulsAfterAnEntry", [](const std::vector<std::string>& e) { return e[0] + e[1] + std::string(40, '\0'); }},
        CutMark{"AnEntryCutPartWay", [](const std::vector<std::string>& e) { return e[0] + e[1] + e[2].substr(0, 9); }},
        // A later entry after lost ones: the search begins at its length, past the first A.ZIP's.
        CutMark{"AnEntryAfterLostOnes", [](const std::vector<std::string>& e) { return e[0] + std::string(40, '\0') + e[2]; }},
        // An entry whose length lost its last digits, another's end after them: no entry.
        CutMark{"AnEntryTornInItsLength",
                [](const std::vector<std::string>& e) {
                  return e[0] + e[2].substr(0, e[2].size() - 4) + std::string(40, '\0') + e[3].substr(e[3].size() - 3);
                }}),
    [](const ::testing::TestParamInfo<CutMark>& param) { return param.param.name; });

}  // namespace
}  // namespace dusktrove::testing
