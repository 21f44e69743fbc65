#include "night/put_back.h"

#include "night/file_bytes.h"
#include "night/progress_mark.h"
#include "night/request_queue.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/shared_append.h"

namespace dusktrove {

namespace {

// An append writes over an end marker (0x1A) in the queue's last 128 bytes, so a record appended
// to a queue of a given length may begin that much before it.
constexpr std::int64_t kEndMarkerReach = 128;

// The length of "flagfile" now; 0 when there is none (the put-back creates it).
std::int64_t QueueLength() {
  pc::dos::File queue;
  if (queue.Open(kFlagFile, pc::dos::OpenMode::kRead) != pc::dos::error::kNone) return 0;
  const std::int64_t size = queue.Size();
  return size > 0 ? size : 0;
}

// True when "flagfile" holds the record's text at the start of a line, at or after where a record
// appended to a queue of that length would begin.
bool QueueHolds(const std::string& text, std::int64_t queueLength) {
  // One byte more, so that the byte before a record at the earliest place is seen too.
  const std::int64_t from = queueLength > kEndMarkerReach ? queueLength - kEndMarkerReach - 1 : 0;
  std::string bytes;
  if (ReadBytesFrom(kFlagFile, from, bytes) != pc::dos::error::kNone) return false;
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) {
    if (at == 0 ? from == 0 : bytes[at - 1] == '\n') return true;
  }
  return false;
}

std::string Append(const FlagRecord& record) {
  const int error = pc::AppendWholeRecord(kFlagFile, FlagRecordText(record));
  return error == pc::dos::error::kNone ? std::string() : pc::dos::DescribeError(error);
}

}  // namespace

std::string PutBack(int position, const FlagRecord& record) {
  // Without the mark a crash right after the append would have the request queued twice.
  const int error = MarkProgress(Progress{position, QueueLength()});
  if (error != pc::dos::error::kNone) {
    return std::string(kProgressMark) + " could not be written first: " + pc::dos::DescribeError(error);
  }
  return Append(record);
}

std::string FinishPutBack(const FlagRecord& record, std::int64_t queueLength) {
  if (QueueHolds(FlagRecordText(record), queueLength)) return {};
  return Append(record);
}

}  // namespace dusktrove
