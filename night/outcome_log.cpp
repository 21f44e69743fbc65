#include "night/outcome_log.h"

#include <string>
#include <vector>

#include "night/timestamp.h"
#include "pc/dos/dos_file.h"
#include "pc/dos/file_lock.h"
#include "pc/dos/shared_append.h"
#include "pc/dos/text_file.h"
#include "pc/text/ascii.h"

namespace dusktrove {

namespace {

constexpr char kNewOutcomeFile[] = "flagfile.ouw";
constexpr std::size_t kChunk = 16384;

std::string runBegan;  // when this run began

std::string WithoutTrailingSpaces(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// The size of the restored file, or -1 when it cannot be opened.
std::int64_t SizeOf(const std::string& dosName) {
  pc::dos::File file;
  if (file.Open(dosName, pc::dos::OpenMode::kRead) != pc::dos::error::kNone) return -1;
  return file.Size();
}

// The requests of a damaged rest, as far as they can be read: four lines each, a line ended by CR
// (an LF after it belongs to it), end marks left out; the record the damage cut counts too.
std::vector<pc::FlagRecord> RequestsIn(std::string_view rest) {
  std::vector<std::string> lines(1);
  for (std::size_t at = 0; at < rest.size(); ++at) {
    const char c = rest[at];
    if (c == static_cast<char>(pc::ascii::kCtrlZ)) continue;
    if (c == '\r') {
      if (at + 1 < rest.size() && rest[at + 1] == '\n') ++at;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  std::vector<pc::FlagRecord> requests;
  for (std::size_t at = 0; at + 2 < lines.size(); at += pc::kFlagRecordLines) {
    if (lines[at].empty() || lines[at] == pc::kEndOfRequests) continue;
    requests.push_back(pc::FlagRecord{pc::Short(lines[at]), pc::Short(lines[at + 1]), pc::Short(lines[at + 2])});
  }
  return requests;
}

// The whole file, read through the descriptor that holds its lock.
int ReadAll(pc::dos::File& file, std::string& bytes) {
  int error = pc::dos::error::kNone;
  char chunk[kChunk];
  for (;;) {
    const long count = file.Read(chunk, sizeof chunk, &error);
    if (count < 0) return error;
    if (count == 0) return pc::dos::error::kNone;
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
}

// True for a night run's own outcome (RESTORED, RETRY, FAILED) of the request.
bool IsOutcomeOf(const pc::OutcomeRecord& outcome, const pc::FlagRecord& request) {
  return outcome.kind != pc::OutcomeKind::kTold && outcome.kind != pc::OutcomeKind::kAside &&
         outcome.request.Volume == request.Volume && outcome.request.FileName == request.FileName &&
         outcome.request.UserName == request.UserName;
}

}  // namespace

void NoteRunBegan() { runBegan = Timestamp(); }

pc::OutcomeRecord RestoredOutcome(const pc::FlagRecord& record, const NightConfig& config) {
  pc::OutcomeRecord outcome;
  outcome.kind = pc::OutcomeKind::kRestored;
  outcome.when = Timestamp();
  outcome.request = record;
  // The shell took the name's trailing spaces as the end of TAPE's argument.
  outcome.path = config.TargetPath + WithoutTrailingSpaces(record.FileName);
  outcome.size = SizeOf(outcome.path);
  outcome.forCaller = config.RestoredWhere;
  outcome.runBegan = runBegan;
  return outcome;
}

pc::OutcomeRecord FailedOutcome(const pc::FlagRecord& record, const CallerVerdict& verdict, std::string_view reason) {
  pc::OutcomeRecord outcome;
  outcome.kind = verdict.kind;
  outcome.when = Timestamp();
  outcome.request = record;
  outcome.forCaller = verdict.words;
  outcome.forSysop = std::string(reason);
  outcome.runBegan = runBegan;
  return outcome;
}

int RecordOutcome(const pc::OutcomeRecord& outcome, std::optional<std::int64_t>& endAfter) {
  std::int64_t end = 0;
  const int error = pc::AppendWholeRecord(kOutcomeFile, pc::OutcomeRecordText(outcome), pc::EndMarker::kWrittenOver,
                                          nullptr, &end);
  endAfter = error == pc::dos::error::kNone ? std::optional<std::int64_t>(end) : std::nullopt;
  return error;
}

std::vector<RecordedOutcome> OutcomesRecordedInTurn(const std::vector<pc::FlagRecord>& requests, std::int64_t from) {
  std::vector<pc::OutcomeRecord> records;
  std::vector<std::int64_t> ends;
  std::vector<RecordedOutcome> found;
  if (pc::ReadOutcomes(from, records, &ends) != pc::dos::error::kNone) return found;
  std::size_t at = 0;  // the first record after the last one found
  for (const pc::FlagRecord& request : requests) {
    while (at < records.size() && !IsOutcomeOf(records[at], request)) ++at;
    if (at == records.size()) break;
    found.push_back(RecordedOutcome{records[at], ends[at]});
    ++at;
  }
  return found;
}

int RecordSetAside(const std::vector<pc::SetAsidePiece>& pieces, std::int64_t from) {
  std::vector<pc::OutcomeRecord> since;
  const int error = pc::ReadOutcomes(from, since);
  if (error != pc::dos::error::kNone) return error;
  for (const pc::OutcomeRecord& outcome : since) {
    if (outcome.kind == pc::OutcomeKind::kAside) return pc::dos::error::kNone;
  }
  std::string text;
  for (const pc::SetAsidePiece& piece : pieces) {
    const std::string why = piece.endMarkAt >= 0 ? "an end-of-file mark at byte " + std::to_string(piece.endMarkAt) +
                                                       " of the queue with more after it"
                                                 : "out of step at byte " + std::to_string(piece.from) +
                                                       " of the queue (not a whole request)";
    for (const pc::FlagRecord& request : RequestsIn(piece.bytes)) {
      pc::OutcomeRecord outcome;
      outcome.kind = pc::OutcomeKind::kAside;
      outcome.when = Timestamp();
      outcome.request = request;
      outcome.forCaller = "the queue was damaged where your request stood";
      outcome.forSysop = "kept in flagfile.bad: " + why;
      outcome.runBegan = runBegan;
      text += pc::OutcomeRecordText(outcome);
    }
  }
  if (text.empty()) return pc::dos::error::kNone;
  return pc::AppendWholeRecord(kOutcomeFile, text);
}

int RetireOutcomes(int keepDays) {
  pc::dos::File file;
  int error = pc::dos::OpenLocked(kOutcomeFile, pc::dos::OpenMode::kRead, file);
  if (error == pc::dos::error::kFileNotFound) return pc::dos::error::kNone;
  if (error != pc::dos::error::kNone) return error;
  std::string bytes;
  error = ReadAll(file, bytes);
  if (error != pc::dos::error::kNone) return error;
  const std::string oldest = DaysAgo(keepDays);
  const std::vector<pc::OutcomeRecord> records = pc::ParseOutcomes(bytes);
  std::string kept;
  for (const pc::OutcomeRecord& record : records) {
    if (record.when >= oldest) kept += pc::OutcomeRecordText(record);
  }
  if (kept.size() == bytes.size()) return pc::dos::error::kNone;
  // Written beside it and renamed over it while the lock is held: a door waiting to append finds
  // the name renamed and opens it again (pc::dos::OpenLocked), and a crash leaves one whole file.
  pc::TextWriter replacement;
  error = replacement.Create(kNewOutcomeFile);
  if (error == pc::dos::error::kNone) error = replacement.Write(kept);
  if (error == pc::dos::error::kNone) error = replacement.HostFile().Sync();
  const int closeError = replacement.Close();
  if (error == pc::dos::error::kNone) error = closeError;
  if (error == pc::dos::error::kNone) error = pc::dos::RenameFile(kNewOutcomeFile, kOutcomeFile);
  if (error != pc::dos::error::kNone) pc::dos::DeleteFile(kNewOutcomeFile);
  return error;
}

}  // namespace dusktrove
