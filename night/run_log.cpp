#include "night/run_log.h"

#include <string>

#include "pc/dos/text_file.h"

namespace dusktrove {

namespace {

constexpr char kLineEnd[] = "\r\n";

// Opens the log for appending, creating it when it does not exist.
int OpenRunLog(pc::TextWriter& log) {
  const int error = log.OpenAppend(kRunLog);
  return error == pc::dos::error::kFileNotFound ? log.Create(kRunLog) : error;
}

}  // namespace

int PrepareRunLog() {
  pc::TextWriter log;
  const int error = OpenRunLog(log);
  return error == pc::dos::error::kNone ? log.Close() : error;
}

int LogRequest(const pc::FlagRecord& record) {
  pc::TextWriter log;
  const int error = OpenRunLog(log);
  if (error != pc::dos::error::kNone) return error;
  // One write for the three lines, cut back if it fails part-way, so that the log never holds part
  // of an entry.
  const int writeError =
      log.WriteWhole(record.UserName + kLineEnd + record.FileName + kLineEnd + record.Volume + kLineEnd);
  const int closeError = log.Close();
  return writeError != pc::dos::error::kNone ? writeError : closeError;
}

}  // namespace dusktrove
