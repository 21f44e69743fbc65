// The notice of outcomes: a line per outcome in the caller's words, long sentences wrapped within 79
// columns at spaces with their next lines indented, and the count of requests still waiting.
#include "door/outcome_notice.h"

#include <gtest/gtest.h>

namespace reeltrove::testing {
namespace {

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
  pc::OutcomeRecord restored = Outcome(pc::OutcomeKind::kRestored, "FOO.ZIP     ", "Ask the sysop.");
  restored.size = 5000;
  const std::vector<std::string> texts = Texts(OutcomeNoticeLines(
      {restored, Outcome(pc::OutcomeKind::kFailed, "BAZ.ZIP", "no such file on volume 3"),
       Outcome(pc::OutcomeKind::kAside, "QUX.ZIP", "the queue was damaged where your request stood")},
      2));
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
  const std::string sentence = word + " " + word + " " + word + " " + std::string(100, 'x');
  const std::vector<std::string> texts =
      Texts(OutcomeNoticeLines({Outcome(pc::OutcomeKind::kRetry, "BAR.ZIP", sentence.c_str())}, 0));
  ASSERT_GE(texts.size(), 6u);
  EXPECT_EQ(texts[2], "Not restored yet: BAR.ZIP (volume 3): " + word);
  EXPECT_EQ(texts[3], "  " + word + " " + word);
  EXPECT_EQ(texts[4], "  " + std::string(77, 'x'));  // a word longer than a line is cut
  for (const std::string& text : texts) EXPECT_LE(text.size(), 79u) << text;
  EXPECT_EQ(texts[texts.size() - 2], "None of your requests is waiting for the night run.");
}

}  // namespace
}  // namespace reeltrove::testing
