#pragma once
// A failed restore in the words of the caller who asked for it, and whether trying again can help:
// the runner's reason for the sysop (exit code, TAPE's own last line) read for what went wrong.
#include <string>
#include <string_view>

#include "pc/dos/flag_record.h"
#include "pc/dos/outcome_record.h"

namespace dusktrove {

struct CallerVerdict {
  pc::OutcomeKind kind = pc::OutcomeKind::kRetry;  // kRetry, or kFailed when no run can restore it
  std::string words;                               // "the volume is not in the library"
};

// The verdict on the request whose restore failed for the reason given to the sysop.
CallerVerdict VerdictOnFailure(std::string_view sysopReason, const pc::FlagRecord& record);

}  // namespace dusktrove
