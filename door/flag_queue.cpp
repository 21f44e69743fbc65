#include "door/flag_queue.h"

#include "pc/dos/shared_append.h"

namespace reeltrove {

int AppendFlagRecord(std::string_view queueName, const FlagRecord& record) {
  return pc::AppendWholeRecord(queueName, pc::FlagRecordText(record));
}

}  // namespace reeltrove
