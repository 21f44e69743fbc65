#include "night/flag_record.h"

namespace dusktrove {

bool ReadFlagRecord(pc::TextReader& queue, FlagRecord& record) {
  return queue.ReadLine(record.Volume) && queue.ReadLine(record.FileName) && queue.ReadLine(record.UserName) &&
         queue.SkipLine();
}

}  // namespace dusktrove
