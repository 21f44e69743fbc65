#pragma once
// The progress mark beside the work file: how many of its requests are finished. A run that is
// killed leaves both behind, and the next run takes the work file up after the last finished
// request instead of doing every one of them again.
namespace dusktrove {

inline constexpr char kProgressMark[] = "flagfile.don";

// The number of requests of the work file finished so far; 0 without a (readable) mark.
int FinishedRequests();

// Notes that the first count requests of the work file are finished. The mark is replaced whole
// (written beside it, to disk, then renamed), so a power cut leaves the old count or the new one.
void MarkFinished(int count);

// Deletes the mark: the work file it counted is done with, or a new one is about to be taken.
void ForgetProgress();

}  // namespace dusktrove
