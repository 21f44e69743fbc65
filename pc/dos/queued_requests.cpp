#include "pc/dos/queued_requests.h"

#include "pc/dos/text_file.h"

namespace pc {

int ReadQueuedRequests(std::string_view dosName, std::vector<FlagRecord>& requests) {
  requests.clear();
  TextReader queue;
  // Doors of other machines append to it: read as the file system holds it.
  const int error = queue.Open(dosName, LineEnds::kDos, Currency::kFresh);
  if (error == dos::error::kFileNotFound) return dos::error::kNone;
  if (error != dos::error::kNone) return error;
  FlagRecord record;
  while (!queue.Eof() && ReadFlagRecord(queue, record) && record.Volume != kEndOfRequests) requests.push_back(record);
  const int readError = queue.TakeError();
  queue.Close();
  return readError;
}

}  // namespace pc
