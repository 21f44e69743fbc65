// "flagfile": the exact bytes of a request, requests in order, an end marker written over, a file
// that cannot be written, and nodes appending at once or while the night runner takes the queue.
#include "door/flag_queue.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pc/dos/dos_file.h"
#include "pc/dos/file_lock.h"
#include "support/case_name.h"
#include "support/flagfile_record.h"
#include "support/system_log_capture.h"
#include "support/temp_directory.h"

namespace reeltrove::testing {
namespace {

using testsupport::FlagfileRecord;

FlagRecord Request(const std::string& volume, const std::string& fileName, const std::string& user = "Joe Caller") {
  return FlagRecord{volume, fileName, user};
}

// Runs body in a child process; the child's exit code is 0 when body returned true.
pid_t InChild(const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body() ? 0 : 1);
  return pid;
}

TEST(FlagQueueTest, ARequestIsFourLinesEachEndedByCrLf) {
  testsupport::TempDirectory dir;
  ASSERT_EQ(AppendFlagRecord(kFlagFile, Request("3", "FOO.ZIP     ")), 0);
  EXPECT_EQ(dir.Read("flagfile"), FlagfileRecord("3", "FOO.ZIP     ", "Joe Caller"));
}

TEST(FlagQueueTest, TwoRequestsGiveEightLinesInOrder) {
  testsupport::TempDirectory dir;
  ASSERT_EQ(AppendFlagRecord(kFlagFile, Request("3", "FOO.ZIP     ")), 0);
  ASSERT_EQ(AppendFlagRecord(kFlagFile, Request("12", "BAR.ARC")), 0);
  EXPECT_EQ(dir.Read("flagfile"), FlagfileRecord("3", "FOO.ZIP     ", "Joe Caller") +
                                      FlagfileRecord("12", "BAR.ARC", "Joe Caller"));
}

TEST(FlagQueueTest, AnEndMarkerIsWrittenOver) {
  testsupport::TempDirectory dir;
  const std::string earlier = FlagfileRecord("1", "A.ZIP", "Ann");
  dir.Write("flagfile", earlier + "\x1a");
  ASSERT_EQ(AppendFlagRecord(kFlagFile, Request("2", "B.ZIP")), 0);
  EXPECT_EQ(dir.Read("flagfile"), earlier + FlagfileRecord("2", "B.ZIP", "Joe Caller"));
}

TEST(FlagQueueTest, AnExistingFileOfAnotherCaseIsAppendedTo) {
  testsupport::TempDirectory dir;
  const std::string earlier = FlagfileRecord("1", "A.ZIP", "Ann");
  dir.Write("FLAGFILE", earlier);
  ASSERT_EQ(AppendFlagRecord(kFlagFile, Request("2", "B.ZIP")), 0);
  EXPECT_EQ(dir.Read("FLAGFILE"), earlier + FlagfileRecord("2", "B.ZIP", "Joe Caller"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "flagfile"));
}

// What a queue ends with before a request is appended: a torn record (a writer killed after part of
// its record reached the file) is set aside in flagfile.bad and cut back, so that the request
// begins on a record boundary; line ends after the last record are no piece of one.
struct QueueEnd {
  std::string name;
  std::string whole;  // the queue's whole records and what may stay after them
  std::string torn;   // what follows them, set aside ("" for none)
};

class QueueEndTest : public ::testing::TestWithParam<QueueEnd> {};

TEST_P(QueueEndTest, ARequestBeginsOnARecordBoundary) {
  const QueueEnd& end = GetParam();
  testsupport::TempDirectory dir;
  testsupport::SystemLogCapture log;
  dir.Write("flagfile", end.whole + end.torn);

  ASSERT_EQ(AppendFlagRecord(kFlagFile, Request("2", "B.ZIP")), 0);

  EXPECT_EQ(dir.Read("flagfile"), end.whole + FlagfileRecord("2", "B.ZIP", "Joe Caller"));
  if (end.torn.empty()) {
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "flagfile.bad"));
    EXPECT_TRUE(log.events.empty());
    return;
  }
  EXPECT_EQ(dir.Read("flagfile.bad"), end.torn);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                "flagfile ended in a torn record (the " + std::to_string(end.torn.size()) +
                                " bytes from byte " + std::to_string(end.whole.size()) +
                                ", left by a writer that was cut short): set aside in flagfile.bad for the sysop"}));
}

const std::string kEarlier = FlagfileRecord("1", "A.ZIP", "Ann");

INSTANTIATE_TEST_SUITE_P(
    Ends, QueueEndTest,
    ::testing::Values(QueueEnd{"whole records", kEarlier + kEarlier, ""},
                      QueueEnd{"line ends after the last record", kEarlier + "\r\n\r\n", ""},
                      QueueEnd{"torn in the separator", kEarlier, "3\r\nFOO.ZIP     \r\nBob\r\n***"},
                      QueueEnd{"torn in the first line", kEarlier, "1"},
                      QueueEnd{"torn record alone", "", "3\r\nFOO.ZIP     \r\n"},
                      QueueEnd{"separator not at a line start", kEarlier,
                               "3\r\nX" + std::string(testsupport::kFlagfileSeparator) + "\r\n"},
                      QueueEnd{"torn longer than the first look at the end", kEarlier, std::string(5000, 'x')}),
    [](const ::testing::TestParamInfo<QueueEnd>& param) { return testsupport::CamelCaseName(param.param.name); });

TEST(FlagQueueTest, ANameThatIsNoFileRecordsNothing) {
  testsupport::TempDirectory dir;
  std::filesystem::create_directory(dir.Path() / "flagfile");
  EXPECT_NE(AppendFlagRecord(kFlagFile, Request("2", "B.ZIP")), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "flagfile"));
}

TEST(FlagQueueTest, AFileThatCannotBeWrittenRecordsNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes to read-only files";
  testsupport::TempDirectory dir;
  dir.Write("flagfile", "earlier\r\n");
  ::chmod((dir.Path() / "flagfile").c_str(), 0444);
  EXPECT_NE(AppendFlagRecord(kFlagFile, Request("2", "B.ZIP")), 0);
  EXPECT_EQ(dir.Read("flagfile"), "earlier\r\n");
}

int ExitCodeOf(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(FlagQueueTest, ANameThatIsAFifoRecordsNothingAndDoesNotWait) {
  testsupport::TempDirectory dir;
  ASSERT_EQ(::mkfifo((dir.Path() / "flagfile").c_str(), 0666), 0);
  EXPECT_NE(AppendFlagRecord(kFlagFile, Request("2", "B.ZIP")), 0);
  EXPECT_EQ(pc::dos::LastErrorReason(), "not a regular file");
}

// A disk that fills part-way through the record: the file size limit makes the write stop at
// that many bytes, as a full disk does (SIGXFSZ ignored, so the write fails instead).
TEST(FlagQueueTest, ARecordThatFailsPartWayLeavesNothingOfItself) {
  testsupport::TempDirectory dir;
  const std::string earlier = FlagfileRecord("1", "A.ZIP", "Ann");
  dir.Write("flagfile", earlier);
  const pid_t door = InChild([&earlier] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit roomFor25More{earlier.size() + 25, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &roomFor25More) != 0) return false;
    return AppendFlagRecord(kFlagFile, Request("2", "B.ZIP")) == pc::dos::error::kDiskWrite &&
           pc::dos::DescribeError(pc::dos::error::kDiskWrite) == "DOS error 101: File too large";
  });
  EXPECT_EQ(ExitCodeOf(door), 0);
  EXPECT_EQ(dir.Read("flagfile"), earlier);
  // The next request, with room again, is read as a whole record after the earlier one.
  ASSERT_EQ(AppendFlagRecord(kFlagFile, Request("3", "C.ZIP")), 0);
  EXPECT_EQ(dir.Read("flagfile"), earlier + FlagfileRecord("3", "C.ZIP", "Joe Caller"));
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no line end>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(FlagQueueTest, NodesAppendingAtOnceLoseAndInterleaveNothing) {
  constexpr int kNodes = 8;
  constexpr int kRequestsEach = 250;
  testsupport::TempDirectory dir;
  std::vector<pid_t> nodes;
  for (int node = 0; node < kNodes; ++node) {
    nodes.push_back(InChild([node] {
      for (int i = 0; i < kRequestsEach; ++i) {
        const FlagRecord record{std::to_string(node + 1), "F" + std::to_string(i) + ".ZIP", "Caller on node " + std::to_string(node)};
        if (AppendFlagRecord(kFlagFile, record) != 0) return false;
      }
      return true;
    }));
  }
  for (pid_t pid : nodes) EXPECT_EQ(ExitCodeOf(pid), 0);

  const std::vector<std::string> lines = LinesOf(dir.Read("flagfile"));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(4 * kNodes * kRequestsEach));
  std::vector<int> nextOfNode(kNodes, 0);
  for (std::size_t at = 0; at < lines.size(); at += 4) {
    const int node = std::stoi(lines[at]) - 1;
    ASSERT_GE(node, 0);
    ASSERT_LT(node, kNodes);
    // Each node's requests come whole and in the order it made them.
    EXPECT_EQ(lines[at + 1], "F" + std::to_string(nextOfNode[node]++) + ".ZIP");
    EXPECT_EQ(lines[at + 2], "Caller on node " + std::to_string(node));
    EXPECT_EQ(lines[at + 3], testsupport::kFlagfileSeparator);
  }
  for (int node = 0; node < kNodes; ++node) EXPECT_EQ(nextOfNode[node], kRequestsEach);
}

// True once some process waits for a flock held by another (a "->" line in /proc/locks).
bool SomeoneWaitsForAFlock(pid_t waiter) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("-> FLOCK") != std::string::npos && line.find(" " + std::to_string(waiter) + " ") != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST(FlagQueueTest, ARequestMadeWhileTheQueueIsTakenAwayGoesToANewQueue) {
  if (!std::filesystem::exists("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see the door wait";
  testsupport::TempDirectory dir;
  const std::string taken = FlagfileRecord("1", "A.ZIP", "Ann");
  dir.Write("flagfile", taken);
  // The night runner's side: lock the queue, and rename it to its work file while a door waits.
  pc::dos::File queue;
  ASSERT_EQ(queue.Open("flagfile", pc::dos::OpenMode::kRead), 0);
  ASSERT_EQ(pc::dos::LockExclusive(queue), 0);
  const pid_t door = InChild([] { return AppendFlagRecord(kFlagFile, Request("2", "B.ZIP")) == 0; });
  for (int tries = 0; tries < 10000 && !SomeoneWaitsForAFlock(door); ++tries) ::usleep(1000);
  ASSERT_TRUE(SomeoneWaitsForAFlock(door));
  ASSERT_EQ(pc::dos::RenameFile("flagfile", "flagfile.run"), 0);
  ASSERT_EQ(pc::dos::Unlock(queue), 0);
  EXPECT_EQ(ExitCodeOf(door), 0);

  EXPECT_EQ(dir.Read("flagfile.run"), taken);
  EXPECT_EQ(dir.Read("flagfile"), FlagfileRecord("2", "B.ZIP", "Joe Caller"));
}

}  // namespace
}  // namespace reeltrove::testing
