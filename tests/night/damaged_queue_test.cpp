// A damaged queue: an end-of-file mark (Ctrl-Z) with more after it ends the text early, and a piece
// of a record (a torn append) is out of step. The whole records are carried out; the rest after an
// early mark, from the start of the record it cuts, and every piece out of step are kept in
// flagfile.bad for the sysop and named on stderr and in the system log. End marks and line ends
// alone at the end, as DOS editors leave them, are no damage.
#include <algorithm>
#include <string>
#include <vector>

#include "night_fixture.h"
#include "support/case_name.h"

namespace dusktrove::testing {
namespace {

const std::string kFirst = FlagfileRecord("1", "A.ZIP", "Ann");
const std::string kSecond = FlagfileRecord("2", "B.ZIP", "Bo");

const std::string kThird = FlagfileRecord("3", "C.ZIP", "Cy");

struct Queue {
  std::string name;
  std::string bytes;
  std::size_t carriedOut;  // requests whose command ran
  std::string kept;        // flagfile.bad afterwards ("" when there is none)
  // What stderr and the system log say after "flagfile.run is damaged: " ("" for the end-mark rest
  // that kept stands for).
  std::string said = "";
};

// What is said of a rest that an end mark begins or cuts, the rest being the file's last bytes.
std::string EndMarkSaid(const Queue& queue) {
  return "an end-of-file mark (Ctrl-Z) at byte " + std::to_string(queue.bytes.find('\x1a')) +
         " with more after it; the " + std::to_string(queue.kept.size()) + " bytes from byte " +
         std::to_string(queue.bytes.size() - queue.kept.size()) + " on are kept in flagfile.bad for the sysop";
}

std::string OutOfStepSaid(std::size_t from, std::size_t size) {
  return "the " + std::to_string(size) + " bytes from byte " + std::to_string(from) +
         " are out of step (not a whole request: three lines and a line of 24 asterisks); kept in flagfile.bad for "
         "the sysop";
}

class DamagedQueueTest : public ReportedNightTest, public ::testing::WithParamInterface<Queue> {};

TEST_P(DamagedQueueTest, KeepsWhatIsNotAWholeRequest) {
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
  const std::string said = "flagfile.run is damaged: " + (queue.said.empty() ? EndMarkSaid(queue) : queue.said);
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
        Queue{"end mark then line ends", kFirst + "\x1a\r\n", 1, ""},
        Queue{"end mark then line ends and end marks", kFirst + "\x1a\r\n\r\n\x1a\x1a\n", 1, ""},
        Queue{"end mark alone", "\x1a", 0, ""},
        Queue{"end mark first, then line ends", "\x1a\r\n", 0, ""},
        Queue{"line ends after the last record", kFirst + "\r\n\r\n", 1, ""},
        Queue{"record cut short at the end", kFirst + "2\r\nB.ZIP", 1, "2\r\nB.ZIP",
              OutOfStepSaid(kFirst.size(), 8)},
        Queue{"record cut short between records", kFirst + "2\r\nB.ZIP\r\n" + kThird, 2, "2\r\nB.ZIP\r\n",
              OutOfStepSaid(kFirst.size(), 10)},
        Queue{"three lines without their separator", kFirst + "2\r\nB.ZIP\r\nBo\r\n" + kThird, 2,
              "2\r\nB.ZIP\r\nBo\r\n", OutOfStepSaid(kFirst.size(), 14)},
        Queue{"separator alone", kFirst + "************************\r\n" + kThird, 2,
              "************************\r\n", OutOfStepSaid(kFirst.size(), 26)}),
    [](const ::testing::TestParamInfo<Queue>& param) { return testsupport::CamelCaseName(param.param.name); });

// Each piece out of step is named; all of them are kept, in file order.
TEST_F(ReportedNightTest, EveryPieceOutOfStepIsNamedAndKept) {
  const std::string first = "2\r\n";
  const std::string second = "B.ZIP\r\nBo\r\n";
  WriteFile("flagfile", first + kFirst + second + kThird);

  EXPECT_EQ(DuskTroveMain(), 1);

  EXPECT_EQ(Commands().size(), 2u);
  EXPECT_EQ(ReadFile("flagfile.bad"), first + second);
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "dusktrove: flagfile.run is damaged: " + OutOfStepSaid(0, first.size()),
                         "dusktrove: flagfile.run is damaged: " + OutOfStepSaid(first.size() + kFirst.size(), second.size()),
                     }));
}

using DamagedRestTest = DamagedQueueTest;

// A run killed after it kept the rest but before it deleted the work file keeps it once.
TEST_F(DamagedRestTest, KeptOnceWhenTheRunIsTakenUpAgain) {
  WriteFile("flagfile.bad", "earlier damage\r\n");
  WriteFile("flagfile.run", kFirst + "\x1a" + kSecond);
  DuskTroveMain();
  WriteFile("flagfile.run", kFirst + "\x1a" + kSecond);
  WriteFile("flagfile.don", "done 1\r\n");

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
