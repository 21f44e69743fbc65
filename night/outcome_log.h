#pragma once
// The night runner's records of what became of each request, in the outcome file beside the queue
// (pc/dos/outcome_record.h), which the doors read to tell their callers and dusktrove --report
// to tell the sysop.
//
// Each outcome is recorded exactly once, whatever instant a crash or a power cut comes at: it is on
// the disk before the progress mark's entry that counts its request finished, and every entry
// notes how long the outcome file was after it (progress_mark.h). A run that takes a killed run's
// work file up looks past the last entry's length for the outcomes of the requests after it, one
// after the other: each found there is of a request the killed run finished without an entry on
// the disk, so it is not carried out again (a failed one is only put back); the first without one
// was still in progress, or not begun, and it and those after it are carried out. Outcomes are
// appended in the order of the requests, one run at a time, so the first record of a request's
// kind after the one before's is its own (a queue may hold the same request twice).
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

// An outcome the night runner recorded, and the outcome file's length just after it.
struct RecordedOutcome {
  pc::OutcomeRecord outcome;
  std::int64_t end = 0;
};

// The outcomes recorded for the requests in turn: the first request's at or after the byte
// position of the outcome file, each next one's after the one before's. The doors' TOLD records
// and ASIDE ones are passed over. Ends before the first request without one; nothing when the file
// cannot be read (the requests are carried out again).
std::vector<RecordedOutcome> OutcomesRecordedInTurn(const std::vector<pc::FlagRecord>& requests, std::int64_t from);

// One ASIDE outcome for each request in the pieces of the work file kept for the sysop, in one
// append, unless set-aside outcomes were recorded at or after the byte position already (by a run
// that was killed before it deleted the work file). Returns 0 or the DOS error.
int RecordSetAside(const std::vector<pc::SetAsidePiece>& pieces, std::int64_t from);

// Drops the records from before the given number of days (a TOLD record goes with the outcome it
// tells, having its date). The file is replaced whole, under the lock the doors append under.
// Returns 0 or the DOS error (the file then stays as it was).
int RetireOutcomes(int keepDays);

}  // namespace dusktrove
