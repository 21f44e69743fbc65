#pragma once
// A request whose restore failed: why, in words, and the failure log "duskfail.log" beside the run
// log, which says when, which request, why, and that it went back into the queue.
#include <string>
#include <string_view>

#include "pc/dos/flag_record.h"
#include "pc/process/process.h"

namespace dusktrove {

inline constexpr char kFailureLog[] = "duskfail.log";

// Why the command did not restore the file (it could not start, or it ended with an exit code
// other than 0 or TAPE's 3, with TAPE's own last line from TLOG.LOG when there is one); empty when
// it did.
std::string FailureReason(std::string_view interpreter, const pc::ExecOutcome& outcome);

// True when TAPE restored the file but could not write its own records of it (TLOG.LOG,
// tapehist.log): its exit code 3, its reasons on stderr and in the system log.
bool RestoredUnrecorded(const pc::ExecOutcome& outcome);

// Appends one line for the failed request to the failure log: date and time, the request, the
// reason and what became of it ("put back in flagfile" or why not), on the disk before it returns
// (the log stays open for the next failure). Returns 0 or the DOS error.
int LogFailure(const pc::FlagRecord& record, std::string_view reason, std::string_view whatBecameOfIt);

// Closes the failure log at the end of the run.
void CloseFailureLog();

// The request in words, for the logs: volume, file name and caller.
std::string DescribeRequest(const pc::FlagRecord& record);

}  // namespace dusktrove
