#pragma once
// What became of each restore request, in "flagfile.out" beside the queue: the night runner appends
// one record as it finishes a request, and a door appends a "told" record once it has told the
// caller. The file is only ever appended to (as "flagfile" is, pc::AppendWholeRecord), except by
// the night runner's retirement of old records, which replaces it whole under the lock.
//
// A record is eleven lines, each ended by CR LF, the last the queue's separator of 24 asterisks:
//   1 what: RESTORED, RETRY (failed, queued again), FAILED (for good), ASIDE (kept for the sysop),
//     TOLD (a door told the caller of the outcome that lines 2 to 5 and 6 name)
//   2 when, "YYYY-MM-DD HH:MM:SS" (for TOLD: the outcome's)
//   3 to 5 the request as queued: volume, file name, caller
//   6 RESTORED: the restored file's path; TOLD: the outcome's line 1
//   7 RESTORED: its size in bytes
//   8 for the caller: RESTORED, where callers find restored files; else why, in their words
//   9 for the sysop: the exact reason
//  10 when the night run that recorded it began (for TOLD: the outcome's)
//  11 the separator
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/flag_record.h"

namespace pc {

inline constexpr char kOutcomeFile[] = "flagfile.out";
inline constexpr int kOutcomeRecordLines = 11;

enum class OutcomeKind { kRestored, kRetry, kFailed, kAside, kTold };

struct OutcomeRecord {
  OutcomeKind kind = OutcomeKind::kRestored;
  std::string when;
  FlagRecord request;
  std::string path;            // RESTORED: where the file is; TOLD: the outcome's kind word
  std::int64_t size = -1;      // RESTORED: its bytes
  std::string forCaller;
  std::string forSysop;
  std::string runBegan;
};

// The word of line 1, and the kind a word names (false for none).
std::string_view OutcomeWord(OutcomeKind kind);
bool OutcomeKindOf(std::string_view word, OutcomeKind& kind);

// The record's ten lines as they stand in the file. Line ends inside a field become spaces.
std::string OutcomeRecordText(const OutcomeRecord& record);

// The records in bytes of the file, from a record's start; a record cut short at the end, or one
// whose first line is no kind, is passed over. With ends, each record's end too (the position just
// after its separator's line end).
std::vector<OutcomeRecord> ParseOutcomes(std::string_view bytes, std::vector<std::size_t>* ends = nullptr);

// Reads the outcome file, as the file system holds it, from the byte position on. With ends, the
// file's byte position just after each record too. Returns 0 (a missing file reads as no records)
// or the DOS error.
int ReadOutcomes(std::int64_t from, std::vector<OutcomeRecord>& records, std::vector<std::int64_t>* ends = nullptr);

// The outcome file's length as the file system holds it; 0 when there is none.
std::int64_t OutcomeFileLength();

// The TOLD record for the outcome: its when, request and run, its kind word as the path.
OutcomeRecord ToldRecord(const OutcomeRecord& outcome);

// The caller's outcomes (matched by the name as the queue holds it) that no TOLD record tells,
// oldest first.
std::vector<OutcomeRecord> UntoldOutcomes(const std::vector<OutcomeRecord>& records, std::string_view caller);

}  // namespace pc
