#include "night/put_back.h"

#include "night/progress_mark.h"
#include "night/request_queue.h"
#include "pc/dos/dos_file.h"
#include "pc/dos/file_bytes.h"
#include "pc/dos/queue_append.h"
#include "pc/dos/text_file.h"
#include "pc/log/system_log.h"
#include "pc/program/halt.h"

namespace dusktrove {

namespace {

// The length of "flagfile" now, as the file system holds it (doors on other machines may just have
// appended to it); 0 when there is none (the put-back creates it).
std::int64_t QueueLength() {
  pc::dos::File queue;
  if (queue.OpenFresh(kFlagFile, pc::dos::OpenMode::kRead) != pc::dos::error::kNone) return 0;
  const std::int64_t size = queue.FreshSize();
  return size > 0 ? size : 0;
}

// True when "flagfile" holds the record's text at the start of a line, at or after where a record
// appended to a queue of that length would begin.
bool QueueHolds(const std::string& text, std::int64_t queueLength) {
  // A record appended over an end marker begins up to pc::kEndMarkerReach bytes before the length;
  // one byte more, so that the byte before a record at the earliest place is seen too.
  const std::int64_t from = queueLength > pc::kEndMarkerReach ? queueLength - pc::kEndMarkerReach - 1 : 0;
  std::string bytes;
  if (pc::ReadBytesFrom(kFlagFile, from, bytes) != pc::dos::error::kNone) return false;
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) {
    if (at == 0 ? from == 0 : bytes[at - 1] == '\n') return true;
  }
  return false;
}

std::string Append(const pc::FlagRecord& record) {
  std::string tornTail;
  const int error = pc::AppendQueueRecord(kFlagFile, record, tornTail);
  if (!tornTail.empty()) {
    pc::SystemLog(pc::LogPriority::kError, "night run: " + tornTail);
    pc::ReportAtEnd("dusktrove: " + tornTail);
  }
  return error == pc::dos::error::kNone ? std::string() : pc::dos::DescribeError(error);
}

}  // namespace

std::string PutBack(int position, const pc::FlagRecord& record, std::optional<std::int64_t> outcomesEnd) {
  // Without the mark a crash right after the append would have the request queued twice.
  const int error = MarkProgress(Progress{position, QueueLength(), outcomesEnd});
  if (error != pc::dos::error::kNone) {
    return std::string(kProgressMark) + " could not be written first: " + pc::dos::DescribeError(error);
  }
  return Append(record);
}

std::string FinishPutBack(const pc::FlagRecord& record, std::int64_t queueLength) {
  if (QueueHolds(pc::FlagRecordText(record), queueLength)) return {};
  return Append(record);
}

}  // namespace dusktrove
