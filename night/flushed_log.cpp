/*
 * Opens the file at the first Append, writes the entry whole, then syncs it unless it may be left
 * to the kernel. An error at any step closes the file, so the next Append goes through Open again.
 */
#include "night/flushed_log.h"

#include "pc/dos/dos_file.h"

namespace dusktrove {

int FlushedLog::Open() {
  int error = writer_.OpenAppend(dosName_);
  if (error == pc::dos::error::kFileNotFound) {
    error = writer_.Create(dosName_);
    // The new file's name is in its directory only; fdatasync of the file need not write that.
    if (error == pc::dos::error::kNone) error = pc::dos::SyncDirectoryOf(dosName_);
  }
  open_ = error == pc::dos::error::kNone;
  // A failed directory sync also ends here, with the new file already created.
  if (!open_) writer_.Close();
  onLocalDisk_ = open_ && writer_.HostFile().OnLocalDisk();
  return error;
}

int FlushedLog::Append(std::string_view entry, Flush flush) {
  if (!open_) {
    const int error = Open();
    if (error != pc::dos::error::kNone) return error;
  }
  int error = writer_.WriteWhole(entry);
  const bool leftToTheKernel = flush == Flush::kByTheKernelOnLocalDisk && onLocalDisk_;
  // A failed sync is returned just as a failed write is, though the entry may already be in the
  // file.
  if (error == pc::dos::error::kNone && !leftToTheKernel) error = writer_.HostFile().SyncData();
  if (error != pc::dos::error::kNone) Close();
  return error;
}

void FlushedLog::Close() {
  writer_.Close();
  open_ = false;
}

}  // namespace dusktrove
