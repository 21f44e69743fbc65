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
  // The second line is the put-back's (none), the third the outcome file's length then.
  EXPECT_EQ(ReadFile("flagfile.don"), "1\r\n\r\n" + std::to_string(ReadFile("flagfile.out").size()) + "\r\n");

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
  WriteFile("flagfile.don", "5\r\n");
  WriteFile("flagfile", FlagfileRecord("1", "A.ZIP", "Ann"));
  EXPECT_EQ(DuskTroveMain(), 0);
  EXPECT_EQ(Volumes(), (std::vector<std::string>{"1"}));
  EXPECT_FALSE(Exists("flagfile.don"));
}

TEST_F(ProgressMarkTest, AMarkThatIsNoCountRedoesTheWholeWorkFile) {
  WriteFile("flagfile.run", FlagfileRecord("1", "A.ZIP", "Ann"));
  WriteFile("flagfile.don", "\xff\x00garbled");
  EXPECT_EQ(DuskTroveMain(), 0);
  EXPECT_EQ(Volumes(), (std::vector<std::string>{"1"}));
}

}  // namespace
}  // namespace dusktrove::testing
