// Nothing of the queue is lost or queued twice: a failed request that cannot go back into
// "flagfile" stays in the work file, with the requests after it, for the next run; a put-back that
// a crash cut short is completed once by the next run, without its restore being run again.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "night_fixture.h"
#include "support/case_name.h"

namespace dusktrove::testing {
namespace {

const std::string kFirst = FlagfileRecord("1", "A.ZIP", "Ann");
const std::string kSecond = FlagfileRecord("2", "B.ZIP", "Bo");
const std::string kThird = FlagfileRecord("3", "C.ZIP", "Cy");

using KeptRequestTest = ReportedNightTest;

TEST_F(KeptRequestTest, ARequestThatCannotGoBackStaysInTheWorkFileWithTheRest) {
  WriteFile("flagfile", kFirst + kSecond + kThird);
  machine.process.onRun = [this](const pc::sim::ProgramRun&) {
    if (machine.process.runs.size() != 2) return pc::ExecOutcome{};
    std::filesystem::create_directory("flagfile");  // no append can reach the queue now
    return pc::ExecOutcome{0, 1};
  };

  EXPECT_EQ(DuskTroveMain(), 1);

  EXPECT_EQ(Volumes(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(ReadFile("flagfile.run"), kFirst + kSecond + kThird);
  const std::string kept = "volume 2 file \"B.ZIP\" for Bo could not be put back in flagfile (DOS error 5: not a "
                           "regular file); it and the requests after it stay in flagfile.run for the next run";
  EXPECT_EQ(reports.front(), "dusktrove: " + kept);
  EXPECT_EQ(std::ranges::count(log.Messages(), "night run: " + kept), 1);
  EXPECT_EQ(reports.back(), "dusktrove: night run: 2 requests, 1 restored, 1 failed (0 put back in flagfile for the "
                            "next run, 1 could not be put back; see duskfail.log)");
  EXPECT_NE(WindowRow(13).substr(0, 15), "Run Completed!!");

  // Room again: the next run puts the request back without restoring it again, goes on with the
  // rest, then takes the queue and tries the request once more.
  std::filesystem::remove("flagfile");
  machine.process.onRun = [](const pc::sim::ProgramRun& run) {
    return pc::ExecOutcome{0, run.argumentText.find("/V=2") != std::string::npos ? 1 : 0};
  };
  EXPECT_EQ(DuskTroveMain(), 1);
  EXPECT_EQ(Volumes(), (std::vector<std::string>{"1", "2", "3", "2"}));
  EXPECT_EQ(ReadFile("flagfile"), kSecond);
  EXPECT_FALSE(Exists("flagfile.run"));
  EXPECT_FALSE(Exists("flagfile.don"));
}

// A run killed while the second request went back: its mark says so, with the queue's length then.
struct CutPutBack {
  std::string name;
  std::size_t lengthThen;  // the length of "flagfile" when the put-back began
  std::string queueNow;    // "flagfile" when the next run starts (doors may have appended since)
  std::string queueAfter;  // "flagfile" once the next run has finished the put-back
};

class CutPutBackTest : public KeptRequestTest, public ::testing::WithParamInterface<CutPutBack> {};

TEST_P(CutPutBackTest, IsCompletedOnceWithoutRunningTheRestoreAgain) {
  const CutPutBack& cut = GetParam();
  WriteFile("flagfile.run", kFirst + kSecond + kThird);
  WriteFile("flagfile.don", "done 1\r\ndone 2 back " + std::to_string(cut.lengthThen) + "\r\n");
  if (!cut.queueNow.empty()) WriteFile("flagfile", cut.queueNow);
  std::string queueAtTheThird;
  machine.process.onRun = [&](const pc::sim::ProgramRun& run) {
    if (run.argumentText.ends_with("/V=3 > TLOG.LOG")) queueAtTheThird = ReadFile("flagfile");
    return pc::ExecOutcome{};
  };

  EXPECT_EQ(DuskTroveMain(), 0);

  ASSERT_FALSE(Volumes().empty());
  EXPECT_EQ(Volumes().front(), "3");  // the first two are not restored again
  EXPECT_EQ(queueAtTheThird, cut.queueAfter);
  EXPECT_TRUE(reports.empty());
}

TEST_F(KeptRequestTest, APutBackThatStillCannotBeMadeKeepsTheWorkFileAndItsMark) {
  WriteFile("flagfile.run", kFirst + kSecond + kThird);
  WriteFile("flagfile.don", "done 2 back 0\r\n");
  std::filesystem::create_directory("flagfile");

  EXPECT_EQ(DuskTroveMain(), 1);

  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(ReadFile("flagfile.run"), kFirst + kSecond + kThird);
  EXPECT_EQ(ReadFile("flagfile.don"), "done 2 back 0\r\n");
  EXPECT_EQ(reports, (std::vector<std::string>{"dusktrove: volume 2 file \"B.ZIP\" for Bo could not be put back in "
                                               "flagfile (DOS error 5: not a regular file); it and the requests after "
                                               "it stay in flagfile.run for the next run"}));
}

const std::string kLate = FlagfileRecord("4", "LATE.ZIP", "Di");  // a door's, after the crash

INSTANTIATE_TEST_SUITE_P(
    Crashes, CutPutBackTest,
    ::testing::Values(
        CutPutBack{"before the append, no queue", 0, "", kSecond},
        CutPutBack{"before the append, a door since", 0, kLate, kLate + kSecond},
        CutPutBack{"after the append", 0, kSecond + kLate, kSecond + kLate},
        CutPutBack{"before the append behind a request", kFirst.size(), kFirst + kLate, kFirst + kLate + kSecond},
        CutPutBack{"after the append behind a request", kFirst.size(), kFirst + kSecond, kFirst + kSecond},
        CutPutBack{"before the append over an end mark", kFirst.size() + 1, kFirst + "\x1a", kFirst + kSecond},
        CutPutBack{"after the append over an end mark", kFirst.size() + 1, kFirst + kSecond, kFirst + kSecond}),
    [](const ::testing::TestParamInfo<CutPutBack>& param) { return testsupport::CamelCaseName(param.param.name); });

}  // namespace
}  // namespace dusktrove::testing
