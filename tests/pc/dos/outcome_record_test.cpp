// The outcome file's records: their lines as written and read back, what a reader passes over, and
// which outcomes are still to be told to a caller.
#include "pc/dos/outcome_record.h"

#include <gtest/gtest.h>

#include "pc/dos/shared_append.h"
#include "support/temp_directory.h"

namespace {

// Builds outcome records that differ in kind, file, caller and time, and sends them through
// writing, parsing, the choice of untold ones and the file itself. A record is never marked as
// told in place: a second record, made from it by ToldRecord, is added, and UntoldOutcomes sets
// the two against each other.
pc::OutcomeRecord Outcome(pc::OutcomeKind kind, const char* file, const char* caller, const char* when) {
  pc::OutcomeRecord record;
  record.kind = kind;
  record.when = when;
  record.request = pc::FlagRecord{"3", file, caller};
  record.forCaller = "the volume is not in the library";
  record.forSysop = "exit code 1: TAPE: volume 3 (vol3.tar) does not exist";
  record.runBegan = "2027-01-04 03:00:00";
  return record;
}

TEST(OutcomeRecordTest, TheElevenLinesAsWrittenAndReadBack) {
  pc::OutcomeRecord restored = Outcome(pc::OutcomeKind::kRestored, "FOO.ZIP     ", "Ann Lee", "2027-01-04 03:00:01");
  restored.path = "RESTORED\\FOO.ZIP";
  restored.size = 5000;
  // The CR and the LF each become a blank, hence the two blanks in the expected line.
  restored.forCaller = "Ask the sysop.\r\nA second line";  // a line end in a field would split the record
  // An empty field still takes up its line, so the lines after it keep their places.
  restored.forSysop.clear();
  EXPECT_EQ(pc::OutcomeRecordText(restored),
            "RESTORED\r\n2027-01-04 03:00:01\r\n3\r\nFOO.ZIP     \r\nAnn Lee\r\nRESTORED\\FOO.ZIP\r\n5000\r\n"
            "Ask the sysop.  A second line\r\n\r\n2027-01-04 03:00:00\r\n************************\r\n");
  const std::vector<pc::OutcomeRecord> read = pc::ParseOutcomes(pc::OutcomeRecordText(restored));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].kind, pc::OutcomeKind::kRestored);
  // The padding blanks of the file name survive the reading.
  EXPECT_EQ(read[0].request.FileName, "FOO.ZIP     ");
  EXPECT_EQ(read[0].size, 5000);
  EXPECT_EQ(pc::OutcomeRecordText(read[0]), pc::OutcomeRecordText(restored));
}

TEST(OutcomeRecordTest, StrayLinesAndARecordCutShortArePassedOver) {
  const std::string retry = pc::OutcomeRecordText(Outcome(pc::OutcomeKind::kRetry, "BAR.ZIP", "Ann Lee", "t1"));
  const std::string failed = pc::OutcomeRecordText(Outcome(pc::OutcomeKind::kFailed, "BAZ.ZIP", "Bo", "t2"));
  // The last piece is half a record without its closing line of asterisks, so it yields nothing;
  // the note in front does not spoil the record after it.
  const std::vector<pc::OutcomeRecord> read =
      pc::ParseOutcomes("hand-written note\r\n" + retry + failed + retry.substr(0, retry.size() / 2));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].kind, pc::OutcomeKind::kRetry);
  EXPECT_EQ(read[1].kind, pc::OutcomeKind::kFailed);
}

TEST(OutcomeRecordTest, UntoldAreTheCallersOwnThatNoToldRecordTells) {
  const pc::OutcomeRecord first = Outcome(pc::OutcomeKind::kRestored, "FOO.ZIP", "Ann Lee", "t1");
  const pc::OutcomeRecord second = Outcome(pc::OutcomeKind::kRetry, "BAR.ZIP", "Ann Lee", "t1");
  // This name begins with "Ann Lee", so a comparison of beginnings would mix up the two callers.
  const pc::OutcomeRecord others = Outcome(pc::OutcomeKind::kRestored, "FOO.ZIP", "Ann Leeds", "t1");
  // Tried again the next night: the same request, another outcome, not told yet.
  const pc::OutcomeRecord again = Outcome(pc::OutcomeKind::kRetry, "BAR.ZIP", "Ann Lee", "t2");
  // BAR.ZIP is told for t1 only; its outcome of t2 differs in time alone and so remains untold.
  const std::vector<pc::OutcomeRecord> records{first, second, others, pc::ToldRecord(first), pc::ToldRecord(second),
                                               again};
  const std::vector<pc::OutcomeRecord> untold = pc::UntoldOutcomes(records, "Ann Lee");
  ASSERT_EQ(untold.size(), 1u);
  EXPECT_EQ(untold[0].when, "t2");
  EXPECT_EQ(pc::UntoldOutcomes(records, "Ann Leeds").size(), 1u);
  EXPECT_TRUE(pc::UntoldOutcomes(records, "Bo").empty());
}

TEST(OutcomeRecordTest, TheFileIsReadFromAPositionAndAMissingOneHoldsNothing) {
  testsupport::TempDirectory directory;
  std::vector<pc::OutcomeRecord> read;
  // A missing file is no error: it reads as no records and has length 0.
  EXPECT_EQ(pc::ReadOutcomes(0, read), 0);
  EXPECT_TRUE(read.empty());
  EXPECT_EQ(pc::OutcomeFileLength(), 0);
  const std::string first = pc::OutcomeRecordText(Outcome(pc::OutcomeKind::kRetry, "BAR.ZIP", "Ann Lee", "t1"));
  ASSERT_EQ(pc::AppendWholeRecord(pc::kOutcomeFile, first), 0);
  ASSERT_EQ(pc::AppendWholeRecord(pc::kOutcomeFile, pc::OutcomeRecordText(pc::ToldRecord(pc::ParseOutcomes(first)[0]))), 0);
  // The length of the first record is the position where the second begins, so only the told
  // record is read.
  EXPECT_EQ(pc::ReadOutcomes(static_cast<std::int64_t>(first.size()), read), 0);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].kind, pc::OutcomeKind::kTold);
  // A told record carries in its path field the kind of the outcome it tells.
  EXPECT_EQ(read[0].path, "RETRY");
}

}  // namespace
