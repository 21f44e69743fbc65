#include "night/run_log.h"

#include <string>

#include "platform/dos/text_file.h"

namespace dusktrove {

namespace {

constexpr char kLineEnd[] = "\r\n";

// Opens the log for appending, creating it when it does not exist.
int OpenRunLog(pc::TextWriter& log) {
  const int error = log.OpenAppend(kRunLog);
  return error == pc::dos::error::kFileNotFound ? log.Create(kRunLog) : error;
}

}  // namespace

void PrepareRunLog() {
  pc::TextWriter log;
  if (OpenRunLog(log) == pc::dos::error::kNone) log.Close();
}

void LogRequest(const FlagRecord& record) {
  pc::TextWriter log;
  if (OpenRunLog(log) != pc::dos::error::kNone) return;
  // One write for the three lines, cut back if it fails part-way, so that the log never holds part
  // of an entry.
  log.WriteWhole(record.UserName + kLineEnd + record.FileName + kLineEnd + record.Volume + kLineEnd);
  log.Close();
}

}  // namespace dusktrove
