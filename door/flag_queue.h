#pragma once
// "flagfile", the queue of restore requests the night runner carries out: one FlagRecord of four
// lines per request, appended at the end.
//
// Several nodes append to it and the night runner takes it away by renaming it, all under an
// exclusive lock on the file, so no record is ever interleaved with another or lost.
#include <string_view>

#include "pc/dos/flag_record.h"

namespace reeltrove {

using pc::kFlagFile;
using pc::FlagRecord;

// Appends the record to the queue file (created when missing) in one write under the lock; an end
// marker (0x1A) in its last pc::kEndMarkerReach bytes is written over, and a torn record another
// writer left at the end is set aside first (pc/dos/queue_append.h), which stderr and the system
// log then say. A record that cannot be written whole (a full disk) leaves nothing of itself.
// Returns 0 or the DOS error.
int AppendFlagRecord(std::string_view queueName, const FlagRecord& record);

}  // namespace reeltrove
