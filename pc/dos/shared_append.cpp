#include "pc/dos/shared_append.h"

#include <string>
#include <utility>

#include "pc/dos/dos_file.h"
#include "pc/dos/file_lock.h"
#include "pc/log/system_log.h"

namespace pc {

int AppendWholeRecord(std::string_view dosName, std::string_view record, EndMarker endMarker,
                      const BeforeRecord& beforeRecord, std::int64_t* endAfter) {
  dos::File file;
  int error = dos::OpenLocked(dosName, dos::OpenMode::kAppendOrCreate, file);
  if (error != dos::error::kNone) return error;
  // The record goes through the descriptor that holds the lock: under it nobody else writes the
  // file, so the end the writer takes stays the end until the record is written.
  TextWriter writer;
  error = writer.AppendTo(std::move(file), endMarker);
  if (error == dos::error::kNone && beforeRecord) error = beforeRecord(writer);
  if (error != dos::error::kNone) return error;
  const std::int64_t start = writer.End();
  error = writer.WriteWhole(record);
  // A record the caller was told is recorded must survive a power cut; one that cannot be made
  // to is taken back.
  if (error == dos::error::kNone) {
    error = writer.HostFile().Sync();
    if (error != dos::error::kNone) writer.HostFile().Truncate(start);
  }
  // A file that was empty may have just been created: its name is in its directory alone, which
  // the file's fsync need not write on every file system.
  if (error == dos::error::kNone && start == 0) {
    error = dos::SyncDirectoryOf(dosName);
    if (error != dos::error::kNone) writer.HostFile().Truncate(start);
  }
  const std::int64_t end = writer.End();
  const int closeError = writer.Close();
  if (error != dos::error::kNone) return error;
  if (endAfter != nullptr) *endAfter = end;
  if (closeError != dos::error::kNone) {
    SystemLog(LogPriority::kWarning, std::string(dosName) + ": the close after a record reached the disk failed (" +
                                         dos::DescribeError(closeError) + "); the record counts as written");
  }
  return dos::error::kNone;
}

}  // namespace pc
