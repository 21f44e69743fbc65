#pragma once
// A record appended to the request queue ("flagfile"), by a door or by the night runner putting a
// request back. A writer killed after a part of its record reached the file (a full disk, then
// SIGKILL before it could cut the part back) leaves a torn tail; a record written after it would be
// read out of step. So, under the queue's lock and before its own record, the append looks at the
// queue's end: bytes after the last whole record that are more than line ends are set aside in
// "<queue>.bad" (the queue's own bytes, kept for the sysop) and cut back, and only then is the
// record written.
#include <string>
#include <string_view>

#include "pc/dos/flag_record.h"

namespace pc {

// Appends the record as pc::AppendWholeRecord does, a torn tail set aside first. A tail that
// cannot be set aside is left and refuses the record. tornTail is set to what was found, for the
// program to say on stderr and in the system log ("" when the queue's end was whole). Returns 0 or
// the DOS error.
int AppendQueueRecord(std::string_view queueName, const FlagRecord& record, std::string& tornTail);

}  // namespace pc
