#include "door/flag_queue.h"

#include <string>

#include "platform/file_lock.h"
#include "platform/text_file.h"

namespace reeltrove {

namespace {

constexpr std::string_view kRecordSeparator = "************************";
constexpr std::string_view kLineEnd = "\r\n";

// Opens the queue file, creating it when missing, and waits for its lock. The night runner may
// rename the file away while we wait: then the lock is on a file nobody will read, so the name is
// opened again until the lock is held on the file the name refers to.
int LockQueue(std::string_view queueName, pc::dos::File& lock) {
  for (;;) {
    int error = lock.Open(queueName, pc::dos::OpenMode::kOpenOrCreate);
    if (error != pc::dos::error::kNone) return error;
    error = pc::dos::LockExclusive(lock);
    if (error != pc::dos::error::kNone) return error;
    if (pc::dos::NameRefersTo(queueName, lock)) return pc::dos::error::kNone;
  }
}

// The record's four lines as they stand in the file, each ended by CR LF.
std::string FlagRecordText(const FlagRecord& record) {
  std::string text;
  for (std::string_view line : {std::string_view(record.Volume), std::string_view(record.FileName),
                                std::string_view(record.UserName), kRecordSeparator}) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

}  // namespace

int AppendFlagRecord(std::string_view queueName, const FlagRecord& record) {
  pc::dos::File lock;
  int error = LockQueue(queueName, lock);
  if (error != pc::dos::error::kNone) return error;
  // Under the lock nobody else renames or writes the file, so the name still leads to it.
  pc::TextWriter writer;
  error = writer.OpenAppend(queueName);
  if (error == pc::dos::error::kNone) error = writer.Write(FlagRecordText(record));
  const int closeError = writer.Close();
  return error != pc::dos::error::kNone ? error : closeError;
}

}  // namespace reeltrove
