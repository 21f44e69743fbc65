#pragma once
// The night runner's records of what became of each request, in the outcome file beside the queue
// (pc/dos/outcome_record.h), which the doors read to tell their callers and dusktrove --report
// to tell the sysop.
//
// Each outcome is recorded exactly once, whatever instant a crash comes at: it is appended before
// the progress mark that counts its request finished, and every mark notes how long the outcome
// file was when it was written (progress_mark.h). A run that takes a killed run's work file up looks
// past that length for an outcome of the next request: one found there means the killed run
// finished the request but not its mark, so the request is not carried out again (a failed one is
// only put back); none means the request was still in progress, and it is carried out again.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "night/night_config.h"
#include "night/outcome_words.h"
#include "pc/dos/flag_record.h"
#include "pc/dos/outcome_record.h"
#include "pc/dos/queue_records.h"

namespace dusktrove {

using pc::kOutcomeFile;

// Notes when this run began, for the records it makes.
void NoteRunBegan();

// The outcome of a request restored as the configuration's target path and the request's name.
pc::OutcomeRecord RestoredOutcome(const pc::FlagRecord& record, const NightConfig& config);

// The outcome of a request that failed for the reason (the sysop's words), with the verdict on it.
pc::OutcomeRecord FailedOutcome(const pc::FlagRecord& record, const CallerVerdict& verdict, std::string_view reason);

// Appends the outcome whole, as the queue is appended to. Returns 0 or the DOS error.
int RecordOutcome(const pc::OutcomeRecord& outcome, std::optional<std::int64_t>& endAfter);

// An outcome of the request recorded at or after the byte position of the outcome file.
std::optional<pc::OutcomeRecord> OutcomeRecordedSince(const pc::FlagRecord& record, std::int64_t from);

// One ASIDE outcome for each request in the pieces of the work file kept for the sysop, in one
// append, unless set-aside outcomes were recorded at or after the byte position already (by a run
// that was killed before it deleted the work file). Returns 0 or the DOS error.
int RecordSetAside(const std::vector<pc::SetAsidePiece>& pieces, std::int64_t from);

// Drops the records from before the given number of days (a TOLD record goes with the outcome it
// tells, having its date). The file is replaced whole, under the lock the doors append under.
// Returns 0 or the DOS error (the file then stays as it was).
int RetireOutcomes(int keepDays);

}  // namespace dusktrove
