#include "platform/dos/shared_append.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/file_lock.h"
#include "platform/dos/text_file.h"

namespace pc {

namespace {

// Opens the file, creating it when missing, and waits for its lock. Another holder may rename the
// file away while we wait (the night runner taking the queue): the lock is then on a file nobody
// will read, so the name is opened again until the lock is held on the file the name refers to.
int LockSharedFile(std::string_view dosName, dos::File& lock) {
  for (;;) {
    int error = lock.Open(dosName, dos::OpenMode::kOpenOrCreate);
    if (error != dos::error::kNone) return error;
    error = dos::LockExclusive(lock);
    if (error != dos::error::kNone) return error;
    if (dos::NameRefersTo(dosName, lock)) return dos::error::kNone;
  }
}

}  // namespace

int AppendWholeRecord(std::string_view dosName, std::string_view record) {
  dos::File lock;
  int error = LockSharedFile(dosName, lock);
  if (error != dos::error::kNone) return error;
  // Under the lock nobody else renames or writes the file, so the name still leads to it.
  TextWriter writer;
  error = writer.OpenAppend(dosName);
  if (error != dos::error::kNone) return error;
  const std::int64_t start = writer.HostFile().Position();
  error = writer.WriteWhole(record);
  // A record the caller was told is recorded must survive a power cut; one that cannot be made
  // to is taken back.
  if (error == dos::error::kNone) {
    error = writer.HostFile().Sync();
    if (error != dos::error::kNone) writer.HostFile().Truncate(start);
  }
  const int closeError = writer.Close();
  return error != dos::error::kNone ? error : closeError;
}

}  // namespace pc
