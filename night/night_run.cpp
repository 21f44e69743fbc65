#include "night/night_run.h"

#include "night/flag_record.h"
#include "night/night_config.h"
#include "night/night_screen.h"
#include "night/request_queue.h"
#include "night/restore_command.h"
#include "night/run_log.h"
#include "platform/file_lock.h"
#include "platform/handlers.h"
#include "platform/process.h"
#include "platform/termination.h"
#include "platform/text_file.h"

namespace dusktrove {

namespace {

// One request: shown, restored through the command interpreter (whatever becomes of it), logged.
void CarryOut(const FlagRecord& record, const NightConfig& config) {
  // Told to stop, the run ends between two requests; the work file waits for the next run.
  pc::HaltIfTerminationRequested();
  ShowRequestScreen(record, config);
  pc::SwapVectors();  // the command runs with the system's own handlers, not the runner's
  pc::Exec(pc::CommandInterpreter(), RestoreCommand(config, record));
  pc::SwapVectors();
  LogRequest(record);
}

// Carries out the requests of the work file up to its end or an "ERROR" record, then deletes it.
// Returns 0, the DOS error 2 when there is no work file, or the DOS error that stopped the walk
// (the work file is then kept for the next run).
int WorkThroughQueue(const NightConfig& config) {
  pc::TextReader queue;
  const int error = queue.Open(kWorkFile);
  if (error != pc::dos::error::kNone) return error;
  FlagRecord record;
  while (!queue.Eof()) {
    if (!ReadFlagRecord(queue, record)) break;
    if (record.Volume == kEndOfRequests) break;
    CarryOut(record, config);
  }
  if (queue.Failed()) return queue.TakeError();
  queue.Close();
  pc::dos::DeleteFile(kWorkFile);
  return pc::dos::error::kNone;
}

// Works through the fresh queue after any left-over one; returns 0, 2 when neither existed, or
// the error of a queue file that cannot be read (already shown).
int WorkThroughQueues(const NightConfig& config) {
  // A work file that is still there was left by a run that did not finish: it goes first.
  const int leftover = WorkThroughQueue(config);
  if (leftover != pc::dos::error::kNone && leftover != pc::dos::error::kFileNotFound) {
    ShowUnreadableQueue(kWorkFile, leftover);
    return leftover;
  }
  int error = TakeOverQueue();
  if (error == pc::dos::error::kNone) {
    error = WorkThroughQueue(config);
    if (error != pc::dos::error::kNone) ShowUnreadableQueue(kWorkFile, error);
    return error;
  }
  if (error != pc::dos::error::kFileNotFound) {
    ShowUnreadableQueue(kFlagFile, error);
    return error;
  }
  return leftover == pc::dos::error::kNone ? pc::dos::error::kNone : pc::dos::error::kFileNotFound;
}

}  // namespace

void NightRun() {
  PrepareRunLog();
  // One run at a time: a second runner started meanwhile waits here, so that no work file is
  // carried out by two runs at once. The run log is the runner's own file and always there.
  pc::dos::File runLock;
  if (runLock.Open(kRunLog, pc::dos::OpenMode::kReadWrite) == pc::dos::error::kNone) pc::dos::LockExclusive(runLock);
  SetUpScreen();
  const NightConfig config = ReadNightConfig();
  const int outcome = WorkThroughQueues(config);
  if (outcome == pc::dos::error::kNone) {
    ShowCompletion();
  } else if (outcome == pc::dos::error::kFileNotFound) {
    ShowNothingToDo();
  }
  RestoreColours();
}

}  // namespace dusktrove
