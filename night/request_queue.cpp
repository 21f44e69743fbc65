#include "night/request_queue.h"

#include "night/progress_mark.h"
#include "platform/dos/file_lock.h"

namespace dusktrove {

int TakeOverQueue() {
  for (;;) {
    pc::dos::File queue;
    int error = queue.Open(kFlagFile, pc::dos::OpenMode::kRead);
    if (error != pc::dos::error::kNone) return error;
    error = pc::dos::LockExclusive(queue);
    if (error != pc::dos::error::kNone) return error;
    // Someone may have taken or replaced the file while we waited for the lock: lock the new one.
    if (!pc::dos::NameRefersTo(kFlagFile, queue)) continue;
    // A progress mark left without its work file counts nothing of the new one.
    ForgetProgress();
    // The rename happens under the lock, so no door is half-way through a record.
    return pc::dos::RenameFile(kFlagFile, kWorkFile);
  }
}

}  // namespace dusktrove
