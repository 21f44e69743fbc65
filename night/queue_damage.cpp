#include "night/queue_damage.h"

#include <string>

#include "pc/dos/dos_file.h"
#include "pc/dos/file_bytes.h"
#include "pc/dos/shared_append.h"

namespace dusktrove {

int KeepDamagedRest(std::string_view rest) {
  std::string kept;
  const int readError = pc::ReadBytesFrom(kDamagedRest, 0, kept);
  if (readError == pc::dos::error::kNone && kept.ends_with(rest)) return pc::dos::error::kNone;
  // Appended as the queue is, at the end the file system holds (a run on another machine may have
  // kept its own rest), and taken back if written in part, so that the next try does not follow a
  // piece of it. The end marks in a rest kept before are part of it and stay.
  return pc::AppendWholeRecord(kDamagedRest, rest, pc::EndMarker::kKept);
}

}  // namespace dusktrove
