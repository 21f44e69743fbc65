// The outcomes a night run records: the caller's words for a failure and whether it is tried again,
// what a run records for each request, and the retirement of old records.
#include <gtest/gtest.h>

#include "night/night_fixture.h"
#include "night/outcome_log.h"
#include "night/outcome_words.h"
#include "pc/dos/outcome_record.h"
#include "pc/dos/shared_append.h"

namespace dusktrove::testing {
namespace {

// Only a file that is not on its volume is final (kFailed); the other reasons here leave the
// request to be tried again. A reason with no words of its own, such as exit code 127, gets the
// general "the restore could not be done".
TEST(OutcomeWordsTest, TheSysopsReasonInTheCallersWords) {
  const struct {
    const char* reason;
    pc::OutcomeKind kind;
    const char* words;
  } cases[] = {
      {"exit code 1: TAPE: C:\\FILES\\FOO.ZIP is not on volume 3", pc::OutcomeKind::kFailed, "no such file on volume 3"},
      {"exit code 1: TAPE: volume 3 (vol3.tar) does not exist", pc::OutcomeKind::kRetry,
       "the volume is not in the library"},
      {"exit code 1: TAPE: volume 3 is not listed in tape.cfg", pc::OutcomeKind::kRetry,
       "the volume is not in the library"},
      {"exit code 1: TAPE: cannot write RESTORED\\FOO.ZIP: No space left on device", pc::OutcomeKind::kRetry,
       "the disk was full"},
      {"exit code 1: TAPE: the directory of RESTORED\\FOO.ZIP does not exist", pc::OutcomeKind::kRetry,
       "the restored file could not be written"},
      {"exit code 1: TAPE: volume 3 (vol3.tar) cannot be read: truncated", pc::OutcomeKind::kRetry,
       "volume 3 could not be read"},
      {"exit code 127 (command not found: is TAPE on the PATH?)", pc::OutcomeKind::kRetry,
       "the restore could not be done"},
  };
  // The checks do not stop the loop, so each failure prints its reason to show which case it
  // belongs to.
  for (const auto& test : cases) {
    const CallerVerdict verdict = VerdictOnFailure(test.reason, pc::FlagRecord{"3", "FOO.ZIP", "Ann"});
    EXPECT_EQ(verdict.kind, test.kind) << test.reason;
    EXPECT_EQ(verdict.words, test.words) << test.reason;
  }
}

class OutcomeRunTest : public ReportedNightTest {
 protected:
  // ASSERT_EQ needs a function returning void, so a failed read is only noted here and the records
  // are returned regardless; check their number before indexing them.
  std::vector<pc::OutcomeRecord> Outcomes() const {
    std::vector<pc::OutcomeRecord> records;
    EXPECT_EQ(pc::ReadOutcomes(0, records), 0);
    return records;
  }
};

TEST_F(OutcomeRunTest, EachRequestCarriedOutHasOneOutcome) {
  WriteFile("dusktrov.cfg", "\r\nRESTORED\\\r\nYES\r\nAsk the sysop.\r\n");
  WriteFile("flagfile", FlagfileRecord("1", "A.ZIP", "Ann") + FlagfileRecord("2", "B.ZIP", "Bo"));
  machine.process.onRun = [](const pc::sim::ProgramRun& run) {
    return pc::ExecOutcome{0, run.argumentText.find("B.ZIP") != std::string::npos ? 1 : 0};
  };
  // One failed request is enough for exit code 1, even though the other was restored.
  EXPECT_EQ(DuskTroveMain(), 1);
  const std::vector<pc::OutcomeRecord> records = Outcomes();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, pc::OutcomeKind::kRestored);
  // The recorded path is the destination prefix joined to the file name.
  EXPECT_EQ(records[0].path, "RESTORED\\A.ZIP");
  EXPECT_EQ(records[0].forCaller, "Ask the sysop.");
  // The simulated command gives exit code 1 and no message of its own, so the reason is the bare
  // "exit code 1", and such a failure is one to retry.
  EXPECT_EQ(records[1].kind, pc::OutcomeKind::kRetry);
  EXPECT_EQ(records[1].request.UserName, "Bo");
  EXPECT_EQ(records[1].forSysop, "exit code 1");
  // Both outcomes carry the same start of run, which ties them to one run.
  EXPECT_EQ(records[0].runBegan, records[1].runBegan);
}

TEST_F(OutcomeRunTest, OutcomesOlderThanTheDaysKeptAreRetiredWithTheirToldRecords) {
  auto record = [](const char* when, pc::OutcomeKind kind) {
    pc::OutcomeRecord outcome;
    outcome.kind = kind;
    outcome.when = when;
    outcome.request = pc::FlagRecord{"1", "A.ZIP", "Ann"};
    return outcome;
  };
  // The dates lie so far apart that a limit of 30 days falls between them whatever day the test is
  // run.
  const pc::OutcomeRecord old = record("1900-01-01 03:00:00", pc::OutcomeKind::kRestored);
  const pc::OutcomeRecord recent = record("2999-01-01 03:00:00", pc::OutcomeKind::kRetry);
  // The TOLD record is made from the old outcome and must go with it; the recent one comes last
  // and must be kept.
  for (const pc::OutcomeRecord& each : {old, pc::ToldRecord(old), recent}) {
    ASSERT_EQ(pc::AppendWholeRecord(pc::kOutcomeFile, pc::OutcomeRecordText(each)), 0);
  }
  EXPECT_EQ(RetireOutcomes(30), 0);
  // Comparing the whole file shows both that the two old records are gone and that the recent one
  // is unchanged byte for byte.
  EXPECT_EQ(ReadFile("flagfile.out"), pc::OutcomeRecordText(recent));
  EXPECT_FALSE(Exists("flagfile.ouw"));
  EXPECT_EQ(RetireOutcomes(30), 0);  // nothing more to drop: the file stays as it is
  EXPECT_EQ(ReadFile("flagfile.out"), pc::OutcomeRecordText(recent));
}

}  // namespace
}  // namespace dusktrove::testing
