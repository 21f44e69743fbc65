#include "night/night_run.h"

#include <string>
#include <vector>

#include "night/night_config.h"
#include "night/night_screen.h"
#include "night/outcome_log.h"
#include "night/progress_mark.h"
#include "night/put_back.h"
#include "night/queue_damage.h"
#include "night/request_queue.h"
#include "night/restore_command.h"
#include "night/restore_failure.h"
#include "night/run_log.h"
#include "night/write_failures.h"
#include "pc/dos/dos_file.h"
#include "pc/dos/file_bytes.h"
#include "pc/dos/file_lock.h"
#include "pc/dos/flag_record.h"
#include "pc/dos/queue_records.h"
#include "pc/log/system_log.h"
#include "pc/process/process.h"
#include "pc/program/halt.h"
#include "pc/program/termination.h"

namespace dusktrove {

namespace {

constexpr int kSomeRequestsFailed = 1;  // the exit code of a run that did not do all it had to

// What the run did, for its result.
struct RunTally {
  int carriedOut = 0;  // requests whose command was run
  int failed = 0;      // of those, the ones not restored
  int lost = 0;        // of those, the ones that could not even be put back (kept in the work file)
  int forGood = 0;     // of those, the ones not put back, since no run can restore them
  int unrecorded = 0;  // restores that TAPE could not record in TLOG.LOG or tapehist.log
  bool workFileKept = false;  // a request could not go back, or the damaged rest could not be kept
  bool damaged = false;       // the work file was damaged; its rest is in flagfile.bad
};

// How a walk through a work file ended.
struct WalkEnd {
  int error = pc::dos::error::kNone;  // 0, 2 when there was no work file, or what stopped the read
  bool workFileKept = false;          // it stays for the next run, and no new queue is taken
};

void NoteIfFailed(int error, const char* fileName) {
  if (error != pc::dos::error::kNone) NoteWriteFailure(fileName, pc::dos::DescribeError(error));
}

// A request that could not go back into the queue stays in the work file, which the run keeps,
// leaving the requests after it for the next run too; said on stderr and in the system log.
bool KeepInWorkFile(const pc::FlagRecord& record, const std::string& whyNotBack, RunTally& tally) {
  tally.workFileKept = true;
  const std::string text = DescribeRequest(record) + " could not be put back in " + kFlagFile + " (" + whyNotBack +
                           "); it and the requests after it stay in " + kWorkFile + " for the next run";
  pc::SystemLog(pc::LogPriority::kError, "night run: " + text);
  pc::ReportAtEnd("dusktrove: " + text);
  return false;
}

// A request that was not restored goes back at the end of the queue, so the next run tries it
// again; the failure log and the system log say why. Returns false when it could not be put back.
bool SendBack(int position, const pc::FlagRecord& record, const std::string& reason,
              std::optional<std::int64_t> outcomesEnd, RunTally& tally) {
  const std::string whyNotBack = PutBack(position, record, outcomesEnd);
  const std::string fate = whyNotBack.empty() ? std::string("put back in ") + kFlagFile + " for the next run"
                                              : std::string("could NOT be put back in ") + kFlagFile + " (" +
                                                    whyNotBack + "); it stays in " + kWorkFile + " for the next run";
  NoteIfFailed(LogFailure(record, reason, fate), kFailureLog);
  pc::SystemLog(pc::LogPriority::kError, "restore failed: " + DescribeRequest(record) + ": " + reason + "; " + fate);
  if (whyNotBack.empty()) return true;
  ++tally.lost;
  return KeepInWorkFile(record, whyNotBack, tally);
}

// What follows a request's recorded outcome: a failed request goes back in the queue (one that no
// run can restore is only logged), a restored one is logged; then the mark counts it finished.
// Returns false when it could not be put back: the walk stops there.
bool FinishRequest(int position, const pc::FlagRecord& record, const pc::OutcomeRecord& result,
                   std::optional<std::int64_t> outcomesEnd, RunTally& tally) {
  if (result.kind == pc::OutcomeKind::kRetry) {
    ++tally.failed;
    return SendBack(position, record, result.forSysop, outcomesEnd, tally);
  }
  if (result.kind == pc::OutcomeKind::kFailed) {
    ++tally.failed;
    ++tally.forGood;
    const std::string fate = std::string("NOT put back in ") + kFlagFile + ": " + result.forCaller +
                             ", so no run can restore it";
    NoteIfFailed(LogFailure(record, result.forSysop, fate), kFailureLog);
    pc::SystemLog(pc::LogPriority::kError,
                  "restore failed: " + DescribeRequest(record) + ": " + result.forSysop + "; " + fate);
  } else {
    pc::SystemLog(pc::LogPriority::kInfo, "restored: " + DescribeRequest(record));
  }
  // After the request's log line and outcome: a crash before the mark has the request done again
  // unless its outcome was recorded, never lost. A restored request's entry is left to the kernel
  // (on a disk of this machine's own, flushed_log.h): its outcome, on the disk already, has the
  // next run finish it without carrying it out again should the entry be lost. A failure's entry
  // reaches the disk before the next request begins, so that its lines in the failure log are not
  // written again; so does the entry of a request whose outcome could not be recorded, which
  // nothing else would show finished.
  const bool restored = result.kind == pc::OutcomeKind::kRestored && outcomesEnd;
  const Flush flush = restored ? Flush::kByTheKernelOnLocalDisk : Flush::kBeforeReturn;
  NoteIfFailed(MarkProgress(Progress{position, std::nullopt, outcomesEnd}, flush), kProgressMark);
  return true;
}

// One request, the work file's request number position: shown, restored through the command
// interpreter, logged, its outcome recorded; one that was not restored is put back in the queue.
// Returns false when it could not be put back: the walk stops there.
bool CarryOut(int position, const pc::FlagRecord& record, const NightConfig& config, RunTally& tally) {
  // Told to stop, the run ends between two requests; the work file waits for the next run.
  pc::HaltIfTerminationRequested();
  ShowRequestScreen(record, config);
  const std::string interpreter = pc::CommandInterpreter();
  // The command starts with the system's own handlers (every child does), while the runner's stay
  // in force throughout the run: nothing is swapped around each request.
  const pc::ExecOutcome outcome = pc::Exec(interpreter, RestoreCommand(config, record));
  // On the disk before the mark that counts it (a power cut must not leave the mark without it).
  NoteIfFailed(LogRequest(record), kRunLog);
  ++tally.carriedOut;
  const std::string reason = FailureReason(interpreter, outcome);
  if (reason.empty() && RestoredUnrecorded(outcome)) ++tally.unrecorded;
  // Before the mark that counts the request finished (outcome_log.h).
  const pc::OutcomeRecord result = reason.empty() ? RestoredOutcome(record, config)
                                                  : FailedOutcome(record, VerdictOnFailure(reason, record), reason);
  std::optional<std::int64_t> outcomesEnd;  // the append's own end: the mark need not look again
  NoteIfFailed(RecordOutcome(result, outcomesEnd), kOutcomeFile);
  return FinishRequest(position, record, result, outcomesEnd, tally);
}

// What a piece set aside was, for the sysop.
std::string DescribePiece(const pc::SetAsidePiece& piece) {
  const std::string bytes = "the " + std::to_string(piece.bytes.size()) + " bytes from byte " + std::to_string(piece.from);
  if (piece.endMarkAt >= 0) {
    return "an end-of-file mark (Ctrl-Z) at byte " + std::to_string(piece.endMarkAt) + " with more after it; " + bytes;
  }
  return bytes + " are out of step (not a whole request: three lines and a line of 24 asterisks)";
}

// The pieces set aside of the work file kept for the sysop, each said on stderr and in the system
// log. Returns false when they could not be kept: the work file then stays as it is.
bool KeepDamagedPart(const std::vector<pc::SetAsidePiece>& pieces, RunTally& tally) {
  std::string rest;
  for (const pc::SetAsidePiece& piece : pieces) rest += piece.bytes;
  const int error = KeepDamagedRest(rest);
  tally.damaged = true;
  if (error == pc::dos::error::kNone) {
    const Progress progress = ReadProgress();
    const std::int64_t outcomesFrom = progress.outcomesFrom ? *progress.outcomesFrom : pc::OutcomeFileLength();
    NoteIfFailed(RecordSetAside(pieces, outcomesFrom), kOutcomeFile);
  }
  for (const pc::SetAsidePiece& piece : pieces) {
    std::string text = std::string(kWorkFile) + " is damaged: " + DescribePiece(piece);
    if (error == pc::dos::error::kNone) {
      text += std::string(piece.endMarkAt >= 0 ? " on are" : ";") + " kept in " + kDamagedRest + " for the sysop";
    } else {
      text += std::string(piece.endMarkAt >= 0 ? " on" : ";") + " could not be kept in " + kDamagedRest + " (" +
              pc::dos::DescribeError(error) + "); " + kWorkFile + " stays as it is";
    }
    pc::SystemLog(pc::LogPriority::kError, "night run: " + text);
    pc::ReportAtEnd("dusktrove: " + text);
  }
  if (error != pc::dos::error::kNone) tally.workFileKept = true;
  return error == pc::dos::error::kNone;
}

// The work file and its mark deleted, in that order: a mark left alone counts nothing of the next
// work file, but a work file left without its mark would be carried out again. The work file's
// deletion reaches the disk before the mark's and before the run reports its end: a power cut
// after the end must not bring the work file back, to be carried out again.
int DeleteWorkFile() {
  int error = pc::dos::DeleteFile(kWorkFile);
  if (error == pc::dos::error::kNone) error = pc::dos::SyncDirectoryOf(kWorkFile);
  NoteIfFailed(error, kWorkFile);
  if (error == pc::dos::error::kNone) ForgetProgress();
  return pc::dos::error::kNone;
}

// Carries out the whole requests of the work file (night/queue_records.h) up to its end or an
// "ERROR" record, keeps what it sets aside in flagfile.bad, then deletes it. Requests that the
// progress mark counts as finished (by a run that was killed) are passed over, a put-back the
// killed run began is completed, and the requests after the mark whose outcomes the killed run
// recorded are finished without being carried out again (outcome_log.h). The work file stays when
// a request in it could not be put back, or when what is set aside could not be kept; it also
// stays (with the DOS error of the read) when it cannot be read.
WalkEnd WorkThroughQueue(const NightConfig& config, RunTally& tally) {
  // Doors on other machines appended to it until it was taken: read as the file system holds it.
  std::string bytes;
  const int error = pc::ReadBytesFrom(kWorkFile, 0, bytes);
  if (error != pc::dos::error::kNone) return WalkEnd{error};
  const pc::QueueRecords queue = pc::ReadQueueRecords(bytes);
  const Progress progress = ReadProgress();
  // A work file no run has begun: the mark notes where its outcomes will begin.
  if (progress.finished == 0 && !progress.putBackFrom && !progress.outcomesFrom) {
    NoteIfFailed(MarkProgress(Progress{}), kProgressMark);
  }
  // The requests after the mark's that a killed run finished, their outcomes recorded but not
  // their entries (or not on the disk).
  std::vector<RecordedOutcome> recorded;
  if (progress.outcomesFrom && static_cast<std::size_t>(progress.finished) < queue.records.size()) {
    recorded = OutcomesRecordedInTurn({queue.records.begin() + progress.finished, queue.records.end()},
                                      *progress.outcomesFrom);
  }
  int position = 0;
  for (const pc::FlagRecord& record : queue.records) {
    if (++position < progress.finished) continue;
    if (position == progress.finished) {
      if (!progress.putBackFrom) continue;
      const std::string whyNotBack = FinishPutBack(record, *progress.putBackFrom);
      if (whyNotBack.empty()) continue;
      KeepInWorkFile(record, whyNotBack, tally);
      return WalkEnd{pc::dos::error::kNone, true};
    }
    // A request after the mark's whose outcome the killed run recorded.
    const auto afterMark = static_cast<std::size_t>(position - progress.finished);
    if (afterMark <= recorded.size()) {
      const RecordedOutcome& found = recorded[afterMark - 1];
      ++tally.carriedOut;  // by the killed run: it counts in this run's result
      // Its entry notes the length after its own outcome: the next request's is looked for there.
      if (!FinishRequest(position, record, found.outcome, found.end, tally)) return WalkEnd{pc::dos::error::kNone, true};
      continue;
    }
    if (!CarryOut(position, record, config, tally)) return WalkEnd{pc::dos::error::kNone, true};
  }
  if (!queue.pieces.empty() && !KeepDamagedPart(queue.pieces, tally)) return WalkEnd{pc::dos::error::kNone, true};
  return WalkEnd{DeleteWorkFile()};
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
// the error of a queue file that cannot be read (already reported). A left-over work file that
// has to stay keeps the fresh queue waiting: there is one work file.
int WorkThroughQueues(const NightConfig& config, RunTally& tally) {
  // A work file that is still there was left by a run that did not finish: it goes first.
  const WalkEnd leftover = WorkThroughQueue(config, tally);
  if (leftover.workFileKept) return pc::dos::error::kNone;
  if (leftover.error != pc::dos::error::kNone && leftover.error != pc::dos::error::kFileNotFound) {
    return QueueUnreadable(kWorkFile, leftover.error);
  }
  int error = TakeOverQueue();
  if (error == pc::dos::error::kNone) {
    error = WorkThroughQueue(config, tally).error;
    return error == pc::dos::error::kNone ? error : QueueUnreadable(kWorkFile, error);
  }
  if (error != pc::dos::error::kFileNotFound) return QueueUnreadable(kFlagFile, error);
  return leftover.error;
}

// The counts of the run in the system log and, when a request failed, on stderr.
void ReportCounts(int outcome, const RunTally& tally) {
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
    return;
  }
  std::string summary = "night run: " + counts + " (" + std::to_string(tally.failed - tally.lost - tally.forGood) +
                        " put back in " + kFlagFile + " for the next run";
  if (tally.lost > 0) summary += ", " + std::to_string(tally.lost) + " could not be put back";
  if (tally.forGood > 0) summary += ", " + std::to_string(tally.forGood) + " not on their volume, not put back";
  summary += std::string("; see ") + kFailureLog + ")";
  pc::SystemLog(pc::LogPriority::kError, summary);
  pc::ReportAtEnd("dusktrove: " + summary);
}

// Restores that count but whose TAPE records are missing, on stderr and in the system log.
void ReportUnrecorded(const RunTally& tally) {
  if (tally.unrecorded == 0) return;
  const std::string text = "night run: TAPE could not record " + std::to_string(tally.unrecorded) + " restore" +
                           (tally.unrecorded == 1 ? "" : "s") +
                           " in TLOG.LOG or tapehist.log (its own line on stderr says which and why)";
  pc::SystemLog(pc::LogPriority::kError, text);
  pc::ReportAtEnd("dusktrove: " + text);
}

// The run's result in the system log and, when something failed, on stderr and in the exit code.
void ReportResult(int outcome, const RunTally& tally) {
  ReportCounts(outcome, tally);
  ReportUnrecorded(tally);
  ReportWriteFailures();
  const bool queueUnreadable = outcome != pc::dos::error::kNone && outcome != pc::dos::error::kFileNotFound;
  if (queueUnreadable || tally.failed > 0 || tally.unrecorded > 0 || tally.workFileKept || tally.damaged ||
      AnyWriteFailed()) {
    pc::Halt(kSomeRequestsFailed);
  }
}

}  // namespace

void NightRun() {
  ForgetWriteFailures();
  NoteRunBegan();
  // The files a run holds open are its own: none is taken over from a run before in this process.
  CloseRunLog();
  CloseFailureLog();
  CloseProgressMark();
  NoteIfFailed(PrepareRunLog(), kRunLog);
  SetUpScreen();
  // One run at a time: a second runner started meanwhile waits here, so that no work file is
  // carried out by two runs at once. The run log is the runner's own file and always there.
  pc::dos::File runLock;
  if (runLock.Open(kRunLog, pc::dos::OpenMode::kReadWrite) == pc::dos::error::kNone) pc::dos::LockExclusive(runLock, kRunLog);
  const NightConfig config = ReadNightConfig();
  RunTally tally;
  const int outcome = WorkThroughQueues(config, tally);
  // Old outcomes go once no work file's mark counts on the outcome file's length.
  if (!pc::dos::DirectoryLists(kWorkFile)) NoteIfFailed(RetireOutcomes(config.KeepOutcomeDays), kOutcomeFile);
  if (outcome == pc::dos::error::kNone && !tally.workFileKept) {
    ShowCompletion();
  } else if (outcome == pc::dos::error::kFileNotFound) {
    ShowNothingToDo();
  }
  CloseRunLog();
  CloseFailureLog();
  RestoreColours();
  ReportResult(outcome, tally);
}

}  // namespace dusktrove
