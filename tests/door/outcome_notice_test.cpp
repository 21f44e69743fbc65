// The notice of outcomes: a line per outcome in the caller's words, long sentences wrapped within 79
// columns at spaces with their next lines indented, and the count of requests still waiting.
#include "door/outcome_notice.h"

#include <gtest/gtest.h>

#include "door/call_fixture.h"
#include "pc/dos/shared_append.h"

namespace reeltrove::testing {
namespace {

// Checks the notice first as bare lines, then as a caller sees it on a call. Outcome builds a
// record for a request on volume 3, and Texts reduces the notice to its strings so that a whole
// one can be compared at once. The last test runs the door three times on the same node, where
// flagfile.out carries the outcomes, and whether they were told, from one call to the next.
pc::OutcomeRecord Outcome(pc::OutcomeKind kind, const char* file, const char* words) {
  pc::OutcomeRecord record;
  record.kind = kind;
  record.request = pc::FlagRecord{"3", file, "Ann Lee"};
  record.forCaller = words;
  return record;
}

std::vector<std::string> Texts(const std::vector<NoticeLine>& lines) {
  std::vector<std::string> texts;
  for (const NoticeLine& line : lines) texts.push_back(line.text);
  return texts;
}

TEST(OutcomeNoticeTest, EachOutcomeInWordsAndTheRequestsWaiting) {
  // The name comes padded with spaces to twelve characters and must be shown without them. Words
  // that end in a full stop get no second one.
  pc::OutcomeRecord restored = Outcome(pc::OutcomeKind::kRestored, "FOO.ZIP     ", "Ask the sysop.");
  restored.size = 5000;
  const std::vector<std::string> texts = Texts(OutcomeNoticeLines(
      {restored, Outcome(pc::OutcomeKind::kFailed, "BAZ.ZIP", "no such file on volume 3"),
       Outcome(pc::OutcomeKind::kAside, "QUX.ZIP", "the queue was damaged where your request stood")},
      2));
  // The wrapped line is 77 characters long; " request" would make it 85, so the break falls before
  // that word.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "What became of your restore requests:", " ",
                       "Restored: FOO.ZIP (volume 3, 5000 bytes). Ask the sysop.",
                       "Not restored: BAZ.ZIP (volume 3): no such file on volume 3.",
                       "Set aside for the sysop: QUX.ZIP (volume 3): the queue was damaged where your",
                       "  request stood.",
                       " ", "2 of your requests are waiting for the night run.", " "}));
}

TEST(OutcomeNoticeTest, LongSentencesWrapWithin79Columns) {
  const std::string word(30, 'w');
  // The opening "Not restored yet: BAR.ZIP (volume 3): " takes 38 columns, so one word of 30 fits
  // (68) and a second would reach 99. The next line holds two words, 2 + 30 + 1 + 30 = 63. The run
  // of 100 x has no space to break at.
  const std::string sentence = word + " " + word + " " + word + " " + std::string(100, 'x');
  const std::vector<std::string> texts =
      Texts(OutcomeNoticeLines({Outcome(pc::OutcomeKind::kRetry, "BAR.ZIP", sentence.c_str())}, 0));
  // Fatal, because the checks below index into the lines and must not run past their end.
  ASSERT_GE(texts.size(), 6u);
  EXPECT_EQ(texts[2], "Not restored yet: BAR.ZIP (volume 3): " + word);
  EXPECT_EQ(texts[3], "  " + word + " " + word);
  EXPECT_EQ(texts[4], "  " + std::string(77, 'x'));  // a word longer than a line is cut
  for (const std::string& text : texts) EXPECT_LE(text.size(), 79u) << text;
  EXPECT_EQ(texts[texts.size() - 2], "None of your requests is waiting for the night run.");
}

// A whole call of a caller with 30 outcomes waiting: the notice before the menu, paged after 24
// lines, none of another caller's; TOLD noted for each, so that the next call is the call without.
TEST_F(CallTest, TheNoticeIsPagedToldOnceAndOnlyTheCallers) {
  SetUpCall(false, 2400);
  machine.keyboard.Type("Q");
  ASSERT_EQ(Run(), 0);
  // The bytes of a call with no outcomes on file, kept as the measure for the third call.
  const std::string withoutOutcomes = CallerBytes();

  std::string outcomes;
  for (int i = 1; i <= 30; ++i) {
    pc::OutcomeRecord record = Outcome(pc::OutcomeKind::kFailed, ("F" + std::to_string(i) + ".ZIP").c_str(),
                                       "no such file on volume 3");
    // Request 7 belongs to a name that only adds a letter to the caller's, so a match on the
    // beginning of the name would show up here.
    record.request.UserName = i == 7 ? "Joe Callers" : "Joe Caller";
    record.when = "2027-01-04 03:00:" + std::to_string(10 + i);
    outcomes += pc::OutcomeRecordText(record);
  }
  node.Write("flagfile.out", outcomes);
  ResetDoor();
  ComOpen(1);
  SetUpCall(false, 2400);
  // Enter passes the page stop, the space answers "Press any Key", and only then does Q reach the
  // menu.
  machine.keyboard.Type("\r Q");
  ASSERT_EQ(Run(), 0);
  const std::string told = CallerBytes();
  const std::size_t menu = told.find("Select ->");
  ASSERT_NE(menu, std::string::npos);
  EXPECT_LT(told.find("Not restored: F1.ZIP (volume 3)"), told.find("<S>top, <N>onstop, <ENTER> to continue"));
  EXPECT_LT(told.find("Not restored: F30.ZIP (volume 3)"), told.find("Press any Key to continue"));
  EXPECT_LT(told.find("Press any Key to continue"), menu);
  EXPECT_EQ(told.find("F7.ZIP"), std::string::npos);
  // The door has written the file back: the caller's 29 outcomes are marked told, while the other
  // caller's one still waits.
  EXPECT_EQ(pc::UntoldOutcomes(pc::ParseOutcomes(node.Read("flagfile.out")), "Joe Caller").size(), 0u);
  EXPECT_EQ(pc::UntoldOutcomes(pc::ParseOutcomes(node.Read("flagfile.out")), "Joe Callers").size(), 1u);

  ResetDoor();
  ComOpen(1);
  SetUpCall(false, 2400);
  machine.keyboard.Type("Q");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(CallerBytes(), withoutOutcomes);
}

}  // namespace
}  // namespace reeltrove::testing
