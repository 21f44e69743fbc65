#include "night/request_queue.h"

#include "night/progress_mark.h"
#include "night/write_failures.h"
#include "pc/dos/dos_file.h"
#include "pc/dos/file_lock.h"

namespace dusktrove {

int TakeOverQueue() {
  // Locked as the doors lock it, and checked to be the queue the directory lists (not one that
  // another runner took away while we waited, nor one a network client still caches by name).
  pc::dos::File queue;
  int error = pc::dos::OpenLocked(kFlagFile, pc::dos::OpenMode::kRead, queue);
  if (error != pc::dos::error::kNone) return error;
  // A work file the run did not find (its name was cached away on this machine) is never renamed
  // over: it is left for the next run, with this queue.
  if (pc::dos::DirectoryLists(kWorkFile)) return pc::dos::error::kAccessDenied;
  // A progress mark left without its work file counts nothing of the new one; its deletion is on
  // the disk before the work file is, or a power cut could bring it back to count the new one.
  if (ForgetProgress()) {
    error = pc::dos::SyncDirectoryOf(kProgressMark);
    if (error != pc::dos::error::kNone) return error;
  }
  // The rename happens under the lock, so no door is half-way through a record; it is on the disk
  // before the first request is carried out, so that a power cut cannot bring the queue back
  // under its old name to be carried out again.
  error = pc::dos::RenameFile(kFlagFile, kWorkFile);
  if (error != pc::dos::error::kNone) return error;
  // Taken all the same: the queue is under its new name now, whatever the disk does.
  if (pc::dos::SyncDirectoryOf(kWorkFile) != pc::dos::error::kNone) {
    NoteWriteFailure(kWorkFile, pc::dos::DescribeError(pc::dos::error::kDiskWrite));
  }
  return pc::dos::error::kNone;
}

}  // namespace dusktrove
