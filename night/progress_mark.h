#pragma once
// The progress mark beside the work file: how many of its requests are finished. A run that is
// killed leaves both behind, and the next run takes the work file up after the last finished
// request instead of doing every one of them again.
//
// The mark is a file of entries, one appended for each finished request ("done 3 outcomes 812":
// the request's number and the outcome file's length after its outcome), each written only after
// the request's outcome reached the disk, so that every entry the mark holds is true; the last
// whole entry counts. A restored request's entry need not be on the disk before the next request
// begins (on a disk of this machine's own; flushed_log.h): the outcomes after the mark's length
// tell the next run which of the following requests were finished all the same (outcome_log.h),
// so an entry that a power cut lost only has it look further. The first entry of a work file ("done 0") and each entry after a failure reach the disk
// before the run goes on. An entry cut by a power cut (a run of NULs, or part of its text) is no
// entry: the whole one before it counts, or a whole one after it.
//
// A failed request goes back into "flagfile" in two steps that no crash may split: the mark first
// says that the request is on its way back and how long "flagfile" was before it ("done 3 back
// 412"), on the disk before the record is appended. A run that finds such a mark looks for the
// record in "flagfile" from that length on, and appends it only when it is not there, so the
// request is queued once and its restore is not run again.
#include <cstdint>
#include <optional>

#include "night/flushed_log.h"

namespace dusktrove {

inline constexpr char kProgressMark[] = "flagfile.don";

struct Progress {
  int finished = 0;  // requests of the work file finished, from its start
  // Set when the last finished request failed and was going back into "flagfile": the queue's
  // length just before (it can only have grown since).
  std::optional<std::int64_t> putBackFrom;
  // The outcome file's length when the mark was written; nothing for a mark written without it.
  std::optional<std::int64_t> outcomesFrom;
};

// The progress so far; nothing finished without a mark holding a whole entry.
Progress ReadProgress();

// Appends the progress to the mark (created when missing), with the outcome file's length: the end
// progress.outcomesFrom gives (what the run's last outcome append left), or the length now when
// it gives none. It reaches the disk as flush says; the mark stays open for the next entry.
// Returns 0 or the DOS error (the entry before counts).
int MarkProgress(const Progress& progress, Flush flush = Flush::kBeforeReturn);

// Closes the mark (the next MarkProgress opens it again), as a run begins.
void CloseProgressMark();

// Deletes the mark: the work file it counted is done with, or a new one is about to be taken.
// Returns true when there was one.
bool ForgetProgress();

}  // namespace dusktrove
