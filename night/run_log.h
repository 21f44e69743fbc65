#pragma once
// The run log "dusklog.log": three lines for each request carried out, never truncated.
#include "pc/dos/flag_record.h"

namespace dusktrove {

inline constexpr char kRunLog[] = "dusklog.log";

// Makes sure the log exists (created empty when missing, its name on the disk). Returns 0 or the
// DOS error.
int PrepareRunLog();

// Appends the caller's name, the file name and the volume, as read, and has them reach the disk
// before it returns: the progress mark that counts the request comes after them. The log stays
// open for the next request. Returns 0 or the DOS error.
int LogRequest(const pc::FlagRecord& record);

// Closes the log at the end of the run.
void CloseRunLog();

}  // namespace dusktrove
