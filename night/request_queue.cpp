#include "night/request_queue.h"

#include "night/progress_mark.h"
#include "pc/dos/file_lock.h"

namespace dusktrove {

int TakeOverQueue() {
  // Locked as the doors lock it, and checked to be the queue the directory lists (not one that
  // another runner took away while we waited, nor one a network client still caches by name).
  pc::dos::File queue;
  const int error = pc::dos::OpenLocked(kFlagFile, pc::dos::OpenMode::kRead, queue);
  if (error != pc::dos::error::kNone) return error;
  // A work file the run did not find (its name was cached away on this machine) is never renamed
  // over: it is left for the next run, with this queue.
  if (pc::dos::DirectoryLists(kWorkFile)) return pc::dos::error::kAccessDenied;
  // A progress mark left without its work file counts nothing of the new one.
  ForgetProgress();
  // The rename happens under the lock, so no door is half-way through a record.
  return pc::dos::RenameFile(kFlagFile, kWorkFile);
}

}  // namespace dusktrove
