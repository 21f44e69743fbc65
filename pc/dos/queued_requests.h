#pragma once
// The requests a queue file holds, read as the night runner reads them (by their shape, up to the
// end of its text or the record that ends the requests; pc/dos/queue_records.h): for the door's
// count of a caller's waiting requests, dusktrove --report and dusktrove --check.
#include <string_view>
#include <vector>

#include "pc/dos/flag_record.h"

namespace pc {

// Reads the queue file, as the file system holds it. Returns 0 (a missing file holds nothing) or
// the DOS error.
int ReadQueuedRequests(std::string_view dosName, std::vector<FlagRecord>& requests);

}  // namespace pc
