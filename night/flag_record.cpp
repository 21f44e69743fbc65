/*
 * Writes and reads a queue record as four lines: volume, file name, user name and a separator,
 * which reading skips without comparing its text.
 */
#include "night/flag_record.h"

namespace dusktrove {

namespace {
constexpr char kSeparator[] = "************************";
constexpr char kLineEnd[] = "\r\n";
}  // namespace

std::string FlagRecordText(const FlagRecord& record) {
  return record.Volume + kLineEnd + record.FileName + kLineEnd + record.UserName + kLineEnd + kSeparator + kLineEnd;
}

bool ReadFlagRecord(pc::TextReader& queue, FlagRecord& record) {
  return queue.ReadLine(record.Volume) && queue.ReadLine(record.FileName) && queue.ReadLine(record.UserName) &&
         queue.SkipLine();
}

}  // namespace dusktrove
