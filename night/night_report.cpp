/*
 * Reads the request queue, a left work file, the damaged rest and the outcome file into one
 * Gathered value, then writes it out as text or JSON. Gather does the sorting and decides whether
 * the sysop is needed; WriteText and WriteJson only put its findings into words, so both forms
 * tell the same state. A failed read of the queue, the work file or the outcome file is collected
 * instead of ending the report.
 */
#include "night/night_report.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "night/outcome_log.h"
#include "night/progress_mark.h"
#include "night/queue_damage.h"
#include "night/request_queue.h"
#include "pc/dos/dos_file.h"
#include "pc/dos/file_bytes.h"
#include "pc/dos/outcome_record.h"
#include "pc/dos/queued_requests.h"
#include "pc/text/cp437.h"

namespace dusktrove {

namespace {

constexpr int kNeedsTheSysop = 1;
constexpr int kCannotRead = 2;

// What the report tells, gathered from the files.
struct Gathered {
  std::vector<pc::FlagRecord> queued;    // flagfile, per caller, oldest first
  std::vector<pc::FlagRecord> workFile;  // the requests of a left work file not yet finished
  std::int64_t setAsideBytes = -1;       // flagfile.bad's size; -1 when there is none
  std::string lastRunBegan;
  std::vector<pc::OutcomeRecord> lastRun;  // the outcomes of the last run, in order
  std::vector<std::string> unreadable;     // "file (why)"
  bool needsTheSysop = false;
};

// Only blanks at the end go: "ABC.ZIP  " has its last other character at index 6 and keeps 7.
// Blanks alone give an empty string.
std::string Trimmed(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// The read itself is the argument that yields error, so it is over by now; a failure is noted and
// the gathering goes on.
void Read(const char* file, int error, Gathered& gathered) {
  if (error != pc::dos::error::kNone) gathered.unreadable.push_back(std::string(file) + " (" + pc::dos::DescribeError(error) + ")");
}

Gathered Gather() {
  Gathered gathered;
  Read(pc::kFlagFile, pc::ReadQueuedRequests(pc::kFlagFile, gathered.queued), gathered);
  // Per caller, in the order of each caller's first request; each caller's oldest first.
  std::stable_sort(gathered.queued.begin(), gathered.queued.end(),
                   [](const pc::FlagRecord& a, const pc::FlagRecord& b) { return a.UserName < b.UserName; });
  Read(kWorkFile, pc::ReadQueuedRequests(kWorkFile, gathered.workFile), gathered);
  // Finished: what the mark counts, and the requests after it whose outcomes are recorded (as the
  // next run finds them: their entries may not be on the disk).
  const Progress progress = ReadProgress();
  // A mark can outlive its work file, so its count is cut to the length of the list, which must
  // not be erased past its end: with 5 finished and 3 requests, 3 go.
  const int counted = std::min<int>(progress.finished, static_cast<int>(gathered.workFile.size()));
  gathered.workFile.erase(gathered.workFile.begin(), gathered.workFile.begin() + counted);
  // Has to follow the erase above, since outcomes are matched from the first request after the
  // mark. Of 5 requests with 2 counted and 1 more recorded, 2 stay in the list.
  if (progress.outcomesFrom) {
    const std::size_t recorded = OutcomesRecordedInTurn(gathered.workFile, *progress.outcomesFrom).size();
    gathered.workFile.erase(gathered.workFile.begin(), gathered.workFile.begin() + static_cast<std::ptrdiff_t>(recorded));
  }
  std::string bytes;
  // The size is that of the bytes read, so 0 means a file that is there but empty, which still
  // calls for the sysop; -1 stays for none.
  if (pc::ReadBytesFrom(kDamagedRest, 0, bytes) == pc::dos::error::kNone) {
    gathered.setAsideBytes = static_cast<std::int64_t>(bytes.size());
    gathered.needsTheSysop = true;
  }
  std::vector<pc::OutcomeRecord> records;
  Read(pc::kOutcomeFile, pc::ReadOutcomes(0, records), gathered);
  // Two passes, because the latest start must be known before outcomes can be picked by it. Starts
  // are compared as text, so this relies on runBegan sorting in order of time. kTold records have
  // no say in which run was the last.
  for (const pc::OutcomeRecord& record : records) {
    if (record.kind != pc::OutcomeKind::kTold) gathered.lastRunBegan = std::max(gathered.lastRunBegan, record.runBegan);
  }
  for (const pc::OutcomeRecord& record : records) {
    if (record.kind == pc::OutcomeKind::kTold || record.runBegan != gathered.lastRunBegan) continue;
    gathered.lastRun.push_back(record);
    // kRetry does not count here: such a request waits for the next run, which tries it again by
    // itself.
    if (record.kind == pc::OutcomeKind::kFailed || record.kind == pc::OutcomeKind::kAside) gathered.needsTheSysop = true;
  }
  return gathered;
}

std::string Request(const pc::FlagRecord& request) {
  return "volume " + request.Volume + " " + Trimmed(request.FileName) + " for " + request.UserName;
}

// The kind decides the tail: a restored file shows its path, and its size unless that is negative;
// the other outcomes of a run show the reason meant for the sysop, not the caller's.
std::string OutcomeLine(const pc::OutcomeRecord& outcome) {
  std::string line = outcome.when + "  " + std::string(pc::OutcomeWord(outcome.kind)) + "  " + Request(outcome.request);
  switch (outcome.kind) {
    case pc::OutcomeKind::kRestored:
      line += ": " + outcome.path + (outcome.size >= 0 ? " (" + std::to_string(outcome.size) + " bytes)" : "");
      break;
    case pc::OutcomeKind::kRetry: line += ": " + outcome.forSysop + "; queued again"; break;
    case pc::OutcomeKind::kFailed: line += ": " + outcome.forSysop + "; not queued again"; break;
    case pc::OutcomeKind::kAside: line += ": " + outcome.forSysop; break;
    case pc::OutcomeKind::kTold: break;
  }
  return line;
}

void WriteText(const Gathered& gathered, std::ostream& out) {
  for (const std::string& file : gathered.unreadable) out << "cannot read " << file << '\n';
  out << "queued: " << gathered.queued.size() << (gathered.queued.size() == 1 ? " request" : " requests") << '\n';
  for (const pc::FlagRecord& request : gathered.queued) out << "  queued  " << Request(request) << '\n';
  for (const pc::FlagRecord& request : gathered.workFile) {
    out << "  kept in " << kWorkFile << " (a run did not finish it; the next run goes on)  " << Request(request) << '\n';
  }
  if (gathered.setAsideBytes >= 0) {
    out << "  set aside in " << kDamagedRest << ": " << gathered.setAsideBytes
        << " bytes of a damaged queue; mend them and append them to " << pc::kFlagFile << '\n';
  }
  if (gathered.lastRunBegan.empty()) {
    out << "last run: no outcomes recorded\n";
  } else {
    out << "last run, begun " << gathered.lastRunBegan << ": " << gathered.lastRun.size()
        << (gathered.lastRun.size() == 1 ? " outcome" : " outcomes") << '\n';
  }
  for (const pc::OutcomeRecord& outcome : gathered.lastRun) out << "  " << OutcomeLine(outcome) << '\n';
  out << (gathered.needsTheSysop ? "needs the sysop: yes\n" : "needs the sysop: no\n");
}

// A JSON string of CP437 text.
std::string Json(std::string_view cp437) {
  std::string text = "\"";
  // Converted first, escaped after: in UTF-8 each byte of a character beyond ASCII is 0x80 or
  // more, so none passes for a quote, a backslash or a control byte. Without the unsigned cast
  // such a byte could be negative and land below 0x20.
  for (const char c : pc::Cp437TextToUtf8(cp437)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      text += escape;
    } else {
      text += c;
    }
  }
  return text + "\"";
}

std::string JsonRequest(const pc::FlagRecord& request) {
  return "{\"volume\": " + Json(request.Volume) + ", \"file\": " + Json(Trimmed(request.FileName)) +
         ", \"caller\": " + Json(request.UserName) + "}";
}

std::string JsonList(const std::vector<pc::FlagRecord>& requests) {
  std::string text = "[";
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (i > 0) text += ", ";
    text += JsonRequest(requests[i]);
  }
  return text + "]";
}

// What is absent keeps its key: with no set-aside file set_aside_bytes is -1, and with no recorded
// run "began" is an empty string and "outcomes" an empty list.
void WriteJson(const Gathered& gathered, std::ostream& out) {
  out << "{\"queued\": " << JsonList(gathered.queued) << ",\n \"work_file\": " << JsonList(gathered.workFile)
      << ",\n \"set_aside_bytes\": " << gathered.setAsideBytes << ",\n \"last_run\": {\"began\": "
      << Json(gathered.lastRunBegan) << ", \"outcomes\": [";
  for (std::size_t i = 0; i < gathered.lastRun.size(); ++i) {
    const pc::OutcomeRecord& outcome = gathered.lastRun[i];
    std::string word(pc::OutcomeWord(outcome.kind));
    // The character goes in as unsigned char because tolower is undefined for negative values
    // other than EOF.
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    out << (i == 0 ? "\n  " : ",\n  ") << "{\"when\": " << Json(outcome.when) << ", \"outcome\": " << Json(word)
        << ", \"request\": " << JsonRequest(outcome.request) << ", \"path\": " << Json(outcome.path)
        << ", \"size\": " << outcome.size << ", \"reason\": " << Json(outcome.forCaller)
        << ", \"sysop_reason\": " << Json(outcome.forSysop) << "}";
  }
  out << "]},\n \"unreadable\": [";
  for (std::size_t i = 0; i < gathered.unreadable.size(); ++i) out << (i == 0 ? "" : ", ") << Json(gathered.unreadable[i]);
  out << "],\n \"needs_sysop\": " << (gathered.needsTheSysop ? "true" : "false") << "}\n";
}

}  // namespace

// The report is written in full before the result is chosen. An unreadable file outranks the rest:
// when the sysop is needed too, the result is 2, and only the report's last item still tells of
// the need.
int WriteReport(ReportForm form, std::ostream& out) {
  const Gathered gathered = Gather();
  if (form == ReportForm::kJson) {
    WriteJson(gathered, out);
  } else {
    WriteText(gathered, out);
  }
  if (!gathered.unreadable.empty()) return kCannotRead;
  return gathered.needsTheSysop ? kNeedsTheSysop : 0;
}

}  // namespace dusktrove
