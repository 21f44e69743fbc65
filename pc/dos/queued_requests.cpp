#include "pc/dos/queued_requests.h"

#include <string>

#include "pc/dos/dos_file.h"
#include "pc/dos/file_bytes.h"
#include "pc/dos/queue_records.h"

namespace pc {

int ReadQueuedRequests(std::string_view dosName, std::vector<FlagRecord>& requests) {
  requests.clear();
  std::string bytes;
  const int error = ReadBytesFrom(dosName, 0, bytes);
  if (error == dos::error::kFileNotFound) return dos::error::kNone;
  if (error != dos::error::kNone) return error;
  // By the records' shape, as the night runner reads them: a torn piece puts nothing out of step.
  requests = ReadQueueRecords(bytes).records;
  return dos::error::kNone;
}

}  // namespace pc
