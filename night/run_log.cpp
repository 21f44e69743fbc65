#include "night/run_log.h"

#include <string>

#include "night/flushed_log.h"
#include "pc/dos/text_file.h"

namespace dusktrove {

namespace {

constexpr char kLineEnd[] = "\r\n";

FlushedLog runLog{kRunLog};

}  // namespace

int PrepareRunLog() {
  pc::TextWriter log;
  int error = log.OpenAppend(kRunLog);
  if (error == pc::dos::error::kFileNotFound) {
    error = log.Create(kRunLog);
    if (error == pc::dos::error::kNone) error = pc::dos::SyncDirectoryOf(kRunLog);
  }
  const int closeError = log.Close();
  return error != pc::dos::error::kNone ? error : closeError;
}

int LogRequest(const pc::FlagRecord& record) {
  // One write for the three lines, cut back if it fails part-way, so that the log never holds part
  // of an entry.
  return runLog.Append(record.UserName + kLineEnd + record.FileName + kLineEnd + record.Volume + kLineEnd);
}

void CloseRunLog() { runLog.Close(); }

}  // namespace dusktrove
