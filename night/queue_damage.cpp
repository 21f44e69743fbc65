#include "night/queue_damage.h"

#include "night/file_bytes.h"
#include "platform/dos/dos_file.h"

namespace dusktrove {

namespace {
constexpr char kEndMark = '\x1a';
constexpr int kLinesPerRecord = 4;
}  // namespace

QueueDamage FindDamage(std::string_view dosName) {
  std::string bytes;
  QueueDamage damage;
  if (ReadBytesFrom(dosName, 0, bytes) != pc::dos::error::kNone) return damage;
  const std::size_t mark = bytes.find(kEndMark);
  if (mark == std::string::npos || bytes.find_first_not_of(kEndMark, mark) == std::string::npos) return damage;
  damage.found = true;
  damage.endMarkAt = static_cast<std::int64_t>(mark);
  // Lines end as the text reader ends them: at a CR, an LF right after it belonging to the end.
  int lines = 0;
  std::size_t recordStart = 0;
  for (std::size_t at = 0; at < mark; ++at) {
    if (bytes[at] != '\r') continue;
    if (at + 1 < mark && bytes[at + 1] == '\n') ++at;
    if (++lines % kLinesPerRecord == 0) recordStart = at + 1;
  }
  damage.wholeRecords = lines / kLinesPerRecord;
  damage.restFrom = static_cast<std::int64_t>(recordStart);
  damage.rest = bytes.substr(recordStart);
  return damage;
}

int KeepDamagedRest(const QueueDamage& damage) {
  std::string kept;
  const int readError = ReadBytesFrom(kDamagedRest, 0, kept);
  if (readError == pc::dos::error::kNone && kept.ends_with(damage.rest)) return pc::dos::error::kNone;
  pc::dos::File file;
  int error = file.Open(kDamagedRest, pc::dos::OpenMode::kOpenOrCreate);
  const std::int64_t start = file.Size();
  if (error == pc::dos::error::kNone) error = file.Seek(start);
  if (error == pc::dos::error::kNone) error = file.Write(damage.rest.data(), damage.rest.size());
  if (error == pc::dos::error::kNone) error = file.Sync();
  // A rest written in part is taken back, so that the next try does not follow a piece of it.
  if (error != pc::dos::error::kNone && start >= 0) file.Truncate(start);
  const int closeError = file.Close();
  return error != pc::dos::error::kNone ? error : closeError;
}

}  // namespace dusktrove
