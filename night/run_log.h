#pragma once
// The run log "dusklog.log": three lines for each request carried out, never truncated.
#include "pc/dos/flag_record.h"

namespace dusktrove {

inline constexpr char kRunLog[] = "dusklog.log";

// Makes sure the log exists (created empty when missing). Returns 0 or the DOS error.
int PrepareRunLog();

// Appends the caller's name, the file name and the volume, as read. Returns 0 or the DOS error.
int LogRequest(const pc::FlagRecord& record);

}  // namespace dusktrove
