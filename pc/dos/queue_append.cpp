#include "pc/dos/queue_append.h"

#include <string>

#include "pc/dos/dos_file.h"
#include "pc/dos/shared_append.h"

namespace pc {

namespace {

constexpr std::string_view kRecordEnd = "************************\r\n";
constexpr std::string_view kLineEndBytes = "\r\n";
// How much of the queue's end is read first to find its last whole record; more only when that
// holds none.
constexpr std::int64_t kTailLook = 4096;

// Reads the file from the byte position up to end; false when it cannot be read.
bool ReadRange(dos::File& file, std::int64_t from, std::int64_t end, std::string& bytes) {
  bytes.assign(static_cast<std::size_t>(end - from), '\0');
  if (file.Seek(from) != dos::error::kNone) return false;
  std::size_t got = 0;
  int error = dos::error::kNone;
  while (got < bytes.size()) {
    const long count = file.Read(bytes.data() + got, bytes.size() - got, &error);
    if (count <= 0) return false;
    got += static_cast<std::size_t>(count);
  }
  return true;
}

// Where the last whole record of the bytes ends (its separator line and line end, at a line's
// start), or npos when they hold none.
std::size_t LastRecordEnd(std::string_view bytes, bool atFileStart) {
  for (std::size_t at = bytes.rfind(kRecordEnd); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : bytes.rfind(kRecordEnd, at - 1)) {
    if (at == 0 ? atFileStart : bytes[at - 1] == '\n') return at + kRecordEnd.size();
  }
  return std::string_view::npos;
}

// Finds a torn tail at the writer's end; sets it aside in the queue's ".bad" file and cuts the
// queue back to its last whole record. Returns 0, or the DOS error that refuses the record.
int SetTornTailAside(std::string_view queueName, TextWriter& writer, std::string& said) {
  const std::int64_t end = writer.End();
  std::int64_t from = end > kTailLook ? end - kTailLook : 0;
  std::string bytes;
  if (!ReadRange(writer.HostFile(), from, end, bytes)) return dos::error::kDiskRead;
  std::size_t recordEnd = LastRecordEnd(bytes, from == 0);
  if (recordEnd == std::string::npos && from > 0) {
    from = 0;
    if (!ReadRange(writer.HostFile(), from, end, bytes)) return dos::error::kDiskRead;
    recordEnd = LastRecordEnd(bytes, true);
  }
  const std::string_view tail = std::string_view(bytes).substr(recordEnd == std::string::npos ? 0 : recordEnd);
  // Line ends after the last record, as an editor leaves them, are no piece of a record.
  if (tail.find_first_not_of(kLineEndBytes) == std::string_view::npos) return dos::error::kNone;
  const std::int64_t tailFrom = end - static_cast<std::int64_t>(tail.size());
  const std::string setAside = std::string(queueName) + ".bad";
  std::string text = std::string(queueName) + " ended in a torn record (the " + std::to_string(tail.size()) +
                     " bytes from byte " + std::to_string(tailFrom) + ", left by a writer that was cut short)";
  int error = AppendWholeRecord(setAside, tail, EndMarker::kKept);
  if (error == dos::error::kNone) error = writer.CutBackTo(tailFrom);
  said = error == dos::error::kNone ? text + ": set aside in " + setAside + " for the sysop"
                                    : text + " that could not be set aside in " + setAside + " (" +
                                          dos::DescribeError(error) + "); the record is not written after it";
  return error;
}

}  // namespace

int AppendQueueRecord(std::string_view queueName, const FlagRecord& record, std::string& tornTail) {
  tornTail.clear();
  return AppendWholeRecord(queueName, FlagRecordText(record), EndMarker::kWrittenOver, [&](TextWriter& writer) {
    return SetTornTailAside(queueName, writer, tornTail);
  });
}

}  // namespace pc
