/*
 * Appends a restore request to the queue and reports any torn tail found there.
 */
#include "door/flag_queue.h"

#include <string>

#include "pc/dos/queue_append.h"
#include "pc/log/system_log.h"
#include "pc/program/halt.h"

namespace reeltrove {

int AppendFlagRecord(std::string_view queueName, const FlagRecord& record) {
  std::string tornTail;
  const int error = pc::AppendQueueRecord(queueName, record, tornTail);
  // Tested apart from error, so a failed append can still report a tail.
  if (!tornTail.empty()) {
    pc::SystemLog(pc::LogPriority::kError, tornTail);
    pc::ReportAtEnd("reeltrove: " + tornTail);
  }
  return error;
}

}  // namespace reeltrove
