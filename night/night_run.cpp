#include "night/night_run.h"

#include <string>

#include "night/flag_record.h"
#include "night/night_config.h"
#include "night/night_screen.h"
#include "night/progress_mark.h"
#include "night/request_queue.h"
#include "night/restore_command.h"
#include "night/restore_failure.h"
#include "night/run_log.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/file_lock.h"
#include "platform/program/halt.h"
#include "platform/program/handlers.h"
#include "platform/process/process.h"
#include "platform/dos/shared_append.h"
#include "platform/log/system_log.h"
#include "platform/program/termination.h"
#include "platform/dos/text_file.h"

namespace dusktrove {

namespace {

constexpr int kSomeRequestsFailed = 1;  // the exit code of a run that did not do all it had to

// What the run did, for its result.
struct RunTally {
  int carriedOut = 0;  // requests whose command was run
  int failed = 0;      // of those, the ones not restored
  int lost = 0;        // of those, the ones that could not even be put back
};

// A request that was not restored goes back at the end of the queue, so the next run tries it
// again; the failure log and the system log say why. Returns false when it could not be put back.
bool PutBack(const FlagRecord& record, const std::string& reason) {
  const int error = pc::AppendWholeRecord(kFlagFile, FlagRecordText(record));
  const std::string fate = error == pc::dos::error::kNone
                               ? std::string("put back in ") + kFlagFile + " for the next run"
                               : std::string("could NOT be put back in ") + kFlagFile + " (" +
                                     pc::dos::DescribeError(error) + ")";
  LogFailure(record, reason, fate);
  pc::SystemLog(pc::LogPriority::kError, "restore failed: " + DescribeRequest(record) + ": " + reason + "; " + fate);
  return error == pc::dos::error::kNone;
}

// One request: shown, restored through the command interpreter, logged; one that was not restored
// is put back in the queue.
void CarryOut(const FlagRecord& record, const NightConfig& config, RunTally& tally) {
  // Told to stop, the run ends between two requests; the work file waits for the next run.
  pc::HaltIfTerminationRequested();
  ShowRequestScreen(record, config);
  const std::string interpreter = pc::CommandInterpreter();
  pc::SwapVectors();  // the command runs with the system's own handlers, not the runner's
  const pc::ExecOutcome outcome = pc::Exec(interpreter, RestoreCommand(config, record));
  pc::SwapVectors();
  LogRequest(record);
  ++tally.carriedOut;
  const std::string reason = FailureReason(interpreter, outcome);
  if (reason.empty()) {
    pc::SystemLog(pc::LogPriority::kInfo, "restored: " + DescribeRequest(record));
    return;
  }
  ++tally.failed;
  if (!PutBack(record, reason)) ++tally.lost;
}

// Carries out the requests of the work file up to its end or an "ERROR" record, then deletes it.
// Requests that the progress mark counts as finished (by a run that was killed) are passed over.
// Returns 0, the DOS error 2 when there is no work file, or the DOS error that stopped the walk
// (the work file is then kept for the next run).
int WorkThroughQueue(const NightConfig& config, RunTally& tally) {
  pc::TextReader queue;
  // Doors on other machines appended to it until it was taken: read as the file system holds it.
  const int error = queue.Open(kWorkFile, pc::LineEnds::kDos, pc::Currency::kFresh);
  if (error != pc::dos::error::kNone) return error;
  const int finished = FinishedRequests();
  int position = 0;
  FlagRecord record;
  while (!queue.Eof()) {
    if (!ReadFlagRecord(queue, record)) break;
    if (record.Volume == kEndOfRequests) break;
    if (++position <= finished) continue;
    CarryOut(record, config, tally);
    MarkFinished(position);  // after the request's log line, and after it went back if it failed
  }
  if (queue.Failed()) return queue.TakeError();
  queue.Close();
  pc::dos::DeleteFile(kWorkFile);
  ForgetProgress();
  return pc::dos::error::kNone;
}

// A queue file that cannot be read: said on the screen, in the system log and when the run ends.
int QueueUnreadable(const char* fileName, int error) {
  const std::string reason = pc::dos::DescribeError(error);
  ShowUnreadableQueue(fileName, error);
  pc::SystemLog(pc::LogPriority::kError, std::string("night run: cannot read ") + fileName + " (" + reason +
                                             "); it is left as it is");
  pc::ReportAtEnd(std::string("dusktrove: cannot read ") + fileName + " (" + reason + "); it is left as it is");
  return error;
}

// Works through the fresh queue after any left-over one; returns 0, 2 when neither existed, or
// the error of a queue file that cannot be read (already reported).
int WorkThroughQueues(const NightConfig& config, RunTally& tally) {
  // A work file that is still there was left by a run that did not finish: it goes first.
  const int leftover = WorkThroughQueue(config, tally);
  if (leftover != pc::dos::error::kNone && leftover != pc::dos::error::kFileNotFound) {
    return QueueUnreadable(kWorkFile, leftover);
  }
  int error = TakeOverQueue();
  if (error == pc::dos::error::kNone) {
    error = WorkThroughQueue(config, tally);
    return error == pc::dos::error::kNone ? error : QueueUnreadable(kWorkFile, error);
  }
  if (error != pc::dos::error::kFileNotFound) return QueueUnreadable(kFlagFile, error);
  return leftover == pc::dos::error::kNone ? pc::dos::error::kNone : pc::dos::error::kFileNotFound;
}

// The run's result in the system log and, when something failed, on stderr and in the exit code.
void ReportResult(int outcome, const RunTally& tally) {
  if (outcome == pc::dos::error::kFileNotFound) {
    pc::SystemLog(pc::LogPriority::kInfo, "night run: nothing to do");
    return;
  }
  const std::string counts = std::to_string(tally.carriedOut) + " request" + (tally.carriedOut == 1 ? "" : "s") +
                             ", " + std::to_string(tally.carriedOut - tally.failed) + " restored, " +
                             std::to_string(tally.failed) + " failed";
  if (tally.failed == 0) {
    pc::SystemLog(outcome == pc::dos::error::kNone ? pc::LogPriority::kNotice : pc::LogPriority::kError,
                  "night run: " + counts);
  } else {
    std::string summary = "night run: " + counts + " (" + std::to_string(tally.failed - tally.lost) +
                          " put back in " + kFlagFile + " for the next run";
    if (tally.lost > 0) summary += ", " + std::to_string(tally.lost) + " could not be put back";
    summary += std::string("; see ") + kFailureLog + ")";
    pc::SystemLog(pc::LogPriority::kError, summary);
    pc::ReportAtEnd("dusktrove: " + summary);
  }
  if (outcome != pc::dos::error::kNone || tally.failed > 0) pc::Halt(kSomeRequestsFailed);
}

}  // namespace

void NightRun() {
  PrepareRunLog();
  SetUpScreen();
  // One run at a time: a second runner started meanwhile waits here, so that no work file is
  // carried out by two runs at once. The run log is the runner's own file and always there.
  pc::dos::File runLock;
  if (runLock.Open(kRunLog, pc::dos::OpenMode::kReadWrite) == pc::dos::error::kNone) pc::dos::LockExclusive(runLock);
  const NightConfig config = ReadNightConfig();
  RunTally tally;
  const int outcome = WorkThroughQueues(config, tally);
  if (outcome == pc::dos::error::kNone) {
    ShowCompletion();
  } else if (outcome == pc::dos::error::kFileNotFound) {
    ShowNothingToDo();
  }
  RestoreColours();
  ReportResult(outcome, tally);
}

}  // namespace dusktrove
