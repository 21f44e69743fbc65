#pragma once
// "tapehist.log" in the current directory: one line per restore, kept because TLOG.LOG is replaced
// by every command. Fields, separated by tabs: time, volume, source, target, bytes, result.
#include <cstdint>
#include <string>

#include "tape/restore.h"

namespace tape {

inline constexpr char kHistoryLog[] = "tapehist.log";

// Appends the restore's line; returns 0, or the errno that kept the log from being written.
int RecordRestore(const RestoreRequest& request, std::int64_t bytes, const std::string& result);

}  // namespace tape
