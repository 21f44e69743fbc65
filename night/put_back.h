#pragma once
// A request whose restore failed goes back at the end of "flagfile", so that the next run tries it
// again, exactly once whatever instant a crash comes at: the progress mark says first that the
// request is on its way back (progress_mark.h), and a run that finds such a mark completes the
// put-back only when the record did not get there.
#include <cstdint>
#include <optional>
#include <string>

#include "pc/dos/flag_record.h"

namespace dusktrove {

// Puts the failed request, the work file's request number position, back; outcomesEnd is the
// outcome file's end after the request's outcome, when the run knows it (the mark notes it).
// Returns an empty text when it went back, or why it could not (it then stays in the work file,
// for the next run).
std::string PutBack(int position, const pc::FlagRecord& record, std::optional<std::int64_t> outcomesEnd);

// The put-back that a killed run began when "flagfile" was queueLength bytes long: the record is
// appended unless "flagfile" holds it, at the start of a line, from there on. An identical request
// that a door queued meanwhile counts as the put-back: the two would restore the same file for
// the same caller. Returns an empty text when the request is in "flagfile", or why it is not.
std::string FinishPutBack(const pc::FlagRecord& record, std::int64_t queueLength);

}  // namespace dusktrove
