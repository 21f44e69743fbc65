#include "door/flag_queue.h"

#include <string>

#include "platform/dos/shared_append.h"

namespace reeltrove {

namespace {

constexpr std::string_view kRecordSeparator = "************************";
constexpr std::string_view kLineEnd = "\r\n";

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
  return pc::AppendWholeRecord(queueName, FlagRecordText(record));
}

}  // namespace reeltrove
