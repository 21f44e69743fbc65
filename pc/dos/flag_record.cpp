/*
 * Writes a restore request as queue lines and reads it back in the same field order, so the two
 * functions must change together.
 */
#include "pc/dos/flag_record.h"

#include <string_view>

namespace pc {

namespace {
constexpr std::string_view kSeparator = "************************";
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

std::string FlagRecordText(const FlagRecord& record) {
  std::string text;
  for (std::string_view line :
       {std::string_view(record.Volume), std::string_view(record.FileName), std::string_view(record.UserName), kSeparator}) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

bool ReadFlagRecord(TextReader& queue, FlagRecord& record) {
  // The first failed read stops the chain, leaving later fields as they were.
  return queue.ReadLine(record.Volume) && queue.ReadLine(record.FileName) && queue.ReadLine(record.UserName) &&
         queue.SkipLine();
}

}  // namespace pc
