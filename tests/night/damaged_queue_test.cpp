// A damaged queue: an end-of-file mark (Ctrl-Z) with more after it ends the text early. The whole
// records before it are carried out; the rest, from the start of the record the mark cuts, is kept
// in flagfile.bad for the sysop and named on stderr and in the system log. End marks alone at the
// end, as DOS editors leave them, are no damage.
#include <algorithm>
#include <string>
#include <vector>

#include "night_fixture.h"
#include "support/case_name.h"

namespace dusktrove::testing {
namespace {

const std::string kFirst = FlagfileRecord("1", "A.ZIP", "Ann");
const std::string kSecond = FlagfileRecord("2", "B.ZIP", "Bo");

struct Queue {
  std::string name;
  std::string bytes;
  std::size_t carriedOut;  // requests whose command ran
  std::string kept;        // flagfile.bad afterwards ("" when there is none)
};

class DamagedQueueTest : public ReportedNightTest, public ::testing::WithParamInterface<Queue> {};

TEST_P(DamagedQueueTest, KeepsWhatFollowsAnEarlyEnd) {
  const Queue& queue = GetParam();
  WriteFile("flagfile", queue.bytes);

  EXPECT_EQ(DuskTroveMain(), queue.kept.empty() ? 0 : 1);

  EXPECT_EQ(Commands().size(), queue.carriedOut);
  EXPECT_FALSE(Exists("flagfile.run"));
  if (queue.kept.empty()) {
    EXPECT_FALSE(Exists("flagfile.bad"));
    EXPECT_TRUE(reports.empty());
    return;
  }
  EXPECT_EQ(ReadFile("flagfile.bad"), queue.kept);
  const std::string said = "flagfile.run is damaged: an end-of-file mark (Ctrl-Z) at byte " +
                           std::to_string(queue.bytes.find('\x1a')) + " with more after it; the " +
                           std::to_string(queue.kept.size()) + " bytes from byte " +
                           std::to_string(queue.bytes.size() - queue.kept.size()) +
                           " on are kept in flagfile.bad for the sysop";
  EXPECT_EQ(reports, (std::vector<std::string>{"dusktrove: " + said}));
  EXPECT_EQ(std::ranges::count(log.Messages(), "night run: " + said), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Queues, DamagedQueueTest,
    ::testing::Values(
        Queue{"end mark inside a record", kFirst + "2\r\nB.Z\x1aIP\r\nBo\r\n" + kSecond, 1,
              "2\r\nB.Z\x1aIP\r\nBo\r\n" + kSecond},
        Queue{"end mark between records", kFirst + "\x1a" + kSecond, 1, "\x1a" + kSecond},
        Queue{"record cut short before an end mark", kFirst + "2\r\nB.ZIP\r\n\x1a" + kSecond, 1,
              "2\r\nB.ZIP\r\n\x1a" + kSecond},
        Queue{"end mark in the first record", "1\x1a\r\n" + kSecond, 0, "1\x1a\r\n" + kSecond},
        Queue{"trailing end mark", kFirst + kSecond + "\x1a", 2, ""},
        Queue{"end marks filling the last block", kFirst + kSecond + std::string(40, '\x1a'), 2, ""},
        Queue{"record cut short at the end", kFirst + "2\r\nB.ZIP", 2, ""}),
    [](const ::testing::TestParamInfo<Queue>& param) { return testsupport::CamelCaseName(param.param.name); });

using DamagedRestTest = DamagedQueueTest;

// A run killed after it kept the rest but before it deleted the work file keeps it once.
TEST_F(DamagedRestTest, KeptOnceWhenTheRunIsTakenUpAgain) {
  WriteFile("flagfile.bad", "earlier damage\r\n");
  WriteFile("flagfile.run", kFirst + "\x1a" + kSecond);
  DuskTroveMain();
  WriteFile("flagfile.run", kFirst + "\x1a" + kSecond);
  WriteFile("flagfile.don", "1\r\n");

  EXPECT_EQ(DuskTroveMain(), 1);

  EXPECT_EQ(Commands().size(), 1u);
  EXPECT_EQ(ReadFile("flagfile.bad"), "earlier damage\r\n\x1a" + kSecond);
}

// The end mark of a rest kept before lies near the end of flagfile.bad: a later rest goes after it,
// and the mark (with the rest it begins) stays, as an append to a text file would not leave it.
TEST_F(DamagedRestTest, LaterDamageKeepsTheEarlierRestWhole) {
  const std::string earlier = "\x1a" + kSecond;
  const std::string later = "1\r\nC.Z\x1aIP\r\nCy\r\n";
  WriteFile("flagfile.bad", earlier);
  WriteFile("flagfile", kFirst + later);

  EXPECT_EQ(DuskTroveMain(), 1);

  EXPECT_EQ(Commands().size(), 1u);
  EXPECT_EQ(ReadFile("flagfile.bad"), earlier + later);
}

}  // namespace
}  // namespace dusktrove::testing
