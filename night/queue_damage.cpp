#include "night/queue_damage.h"

#include "night/file_bytes.h"
#include "pc/dos/dos_file.h"
#include "pc/dos/flag_record.h"
#include "pc/dos/shared_append.h"
#include "pc/text/ascii.h"

namespace dusktrove {

namespace {
constexpr char kEndMark = static_cast<char>(pc::ascii::kCtrlZ);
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
    if (++lines % pc::kFlagRecordLines == 0) recordStart = at + 1;
  }
  damage.wholeRecords = lines / pc::kFlagRecordLines;
  damage.restFrom = static_cast<std::int64_t>(recordStart);
  damage.rest = bytes.substr(recordStart);
  return damage;
}

int KeepDamagedRest(const QueueDamage& damage) {
  std::string kept;
  const int readError = ReadBytesFrom(kDamagedRest, 0, kept);
  if (readError == pc::dos::error::kNone && kept.ends_with(damage.rest)) return pc::dos::error::kNone;
  // Appended as the queue is, at the end the file system holds (a run on another machine may have
  // kept its own rest), and taken back if written in part, so that the next try does not follow a
  // piece of it. The end marks in a rest kept before are part of it and stay.
  return pc::AppendWholeRecord(kDamagedRest, damage.rest, pc::EndMarker::kKept);
}

}  // namespace dusktrove
