#pragma once
// The restore requests of "flagfile" as the night runner reads them and puts them back; the
// record's layout is the doors' and the runner's one (pc/dos/flag_record.h).
#include "pc/dos/flag_record.h"

namespace dusktrove {

using pc::FlagRecord;
using pc::FlagRecordText;
using pc::ReadFlagRecord;

// The volume line that ends the requests of a queue.
inline constexpr char kEndOfRequests[] = "ERROR";

}  // namespace dusktrove
