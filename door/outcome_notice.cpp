/*
 * Tells the caller what became of earlier restore requests and records that it did. TellOutcomes
 * reads the outcome records, picks this caller's untold ones, has OutcomeNoticeLines turn them and
 * the count of waiting requests into coloured lines, and shows these a page at a time. NoteTold
 * comes after Show on purpose of order: a call that ends in the middle of the notice leaves no
 * TOLD records, so the outcomes are still untold at the next call.
 */
#include "door/outcome_notice.h"

#include <algorithm>
#include <string_view>

#include "door/caller_info.h"
#include "door/door_call.h"
#include "door/io/door_input.h"
#include "door/io/door_output.h"
#include "door/io/file_display.h"
#include "pc/dos/dos_file.h"
#include "pc/dos/flag_record.h"
#include "pc/dos/queued_requests.h"
#include "pc/dos/shared_append.h"
#include "pc/log/system_log.h"
#include "pc/screen/pc_colour.h"

namespace reeltrove {

namespace colour = pc::colour;

namespace {

constexpr std::size_t kWidth = 79;  // the 80th column would wrap the caller's terminal
// AddWrapped also compares against this to recognise a continued line that has no word yet.
constexpr std::string_view kIndent = "  ";
constexpr char kWorkFile[] = "flagfile.run";  // the queue a night run is working through

// Text that is empty or all spaces gives an empty string; leading and inner spaces stay.
std::string WithoutTrailingSpaces(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// The sentence in lines of at most kWidth columns, broken at spaces, the lines after the first
// indented; a word longer than a line is cut.
void AddWrapped(std::vector<NoticeLine>& lines, int foreground, std::string_view sentence) {
  std::string line;
  std::size_t at = 0;
  while (at < sentence.size()) {
    // With no space left, find gives npos and min turns it into the sentence's end, so the last
    // word is taken whole and the loop then ends.
    const std::size_t end = std::min(sentence.find(' ', at), sentence.size());
    std::string_view word = sentence.substr(at, end - at);
    at = end + 1;
    // Spaces in a row yield empty words; skipping them leaves a single space between words.
    if (word.empty()) continue;
    const bool lineBegun = !line.empty() && line != kIndent;
    // The 1 is the space before the word. With 70 columns used, a word of 8 still fits (79), while
    // one of 9 starts a new line.
    if (lineBegun && line.size() + 1 + word.size() > kWidth) {
      lines.push_back({foreground, line});
      line = std::string(kIndent);
    }
    if (line != kIndent && !line.empty()) line += ' ';
    // Cuts only a word that begins a line, since the test above made sure that any other fits: 79
    // characters are kept on the first line, 77 after the indent. The line is never longer than
    // kWidth, so the subtraction cannot wrap.
    line += word.substr(0, kWidth - line.size());
  }
  // Only a sentence without words leaves the line empty. A bare indent cannot be left over, as a
  // word follows it in the same pass.
  if (!line.empty()) lines.push_back({foreground, line});
}

std::string Request(const pc::OutcomeRecord& outcome) {
  return WithoutTrailingSpaces(outcome.request.FileName) + " (volume " + outcome.request.Volume + ")";
}

void AddOutcome(std::vector<NoticeLine>& lines, const pc::OutcomeRecord& outcome) {
  switch (outcome.kind) {
    case pc::OutcomeKind::kRestored: {
      std::string text = "Restored: " + WithoutTrailingSpaces(outcome.request.FileName) + " (volume " +
                         outcome.request.Volume;
      // A negative size means there is none to tell, and the part is left out; zero is a size and
      // shows as "0 bytes".
      if (outcome.size >= 0) text += ", " + std::to_string(outcome.size) + " bytes";
      AddWrapped(lines, colour::kGreen, text + "). " + outcome.forCaller);
      break;
    }
    case pc::OutcomeKind::kRetry:
      AddWrapped(lines, colour::kYellow, "Not restored yet: " + Request(outcome) + ": " + outcome.forCaller +
                                             "; it will be tried again tonight.");
      break;
    case pc::OutcomeKind::kFailed:
      AddWrapped(lines, colour::kLightRed, "Not restored: " + Request(outcome) + ": " + outcome.forCaller + ".");
      break;
    case pc::OutcomeKind::kAside:
      AddWrapped(lines, colour::kMagenta,
                 "Set aside for the sysop: " + Request(outcome) + ": " + outcome.forCaller + ".");
      break;
    // A TOLD record only notes that an outcome was told, so it adds no line.
    case pc::OutcomeKind::kTold: break;
  }
}

std::string WaitingSentence(int waiting) {
  if (waiting == 0) return "None of your requests is waiting for the night run.";
  if (waiting == 1) return "1 of your requests is waiting for the night run.";
  return std::to_string(waiting) + " of your requests are waiting for the night run.";
}

// The caller's requests in the queue and in the work file of a night run.
int WaitingRequests() {
  int waiting = 0;
  for (const char* name : {pc::kFlagFile, kWorkFile}) {
    // Declared inside the loop so that each file starts with an empty list and no request of the
    // first is counted again with the second.
    std::vector<pc::FlagRecord> requests;
    pc::ReadQueuedRequests(name, requests);
    for (const pc::FlagRecord& request : requests) waiting += request.UserName == CallerInfo.UserName ? 1 : 0;
  }
  return waiting;
}

void Show(const std::vector<NoticeLine>& lines) {
  DoorClearScreen();
  int onPage = 0;
  bool nonStop = false;
  for (const NoticeLine& line : lines) {
    DoorSetColor(line.foreground, colour::kBlack);
    DoorWriteLn(line.text);
    // Once the caller has chosen non-stop, this skips the question for the rest of the notice. A
    // notice that exactly fills its last page is asked about after its final line too.
    if (++onPage < kLinesPerPage || nonStop) continue;
    onPage = 0;
    const PageAnswer answer = AskAtPageEnd();
    // Stops the display only: TellOutcomes then notes all the outcomes as told, those on the pages
    // left out included.
    if (answer == PageAnswer::kStop) return;
    nonStop = answer == PageAnswer::kNonStop;
    ErasePagePrompt();
  }
}

// The TOLD records, in one append; one that cannot be written has the caller told again next time.
void NoteTold(const std::vector<pc::OutcomeRecord>& outcomes) {
  std::string text;
  for (const pc::OutcomeRecord& outcome : outcomes) text += pc::OutcomeRecordText(pc::ToldRecord(outcome));
  const int error = pc::AppendWholeRecord(pc::kOutcomeFile, text);
  // A failed append is logged and the call goes on, since the caller has already seen the notice.
  if (error != pc::dos::error::kNone) {
    pc::SystemLog(pc::LogPriority::kError, std::string("cannot note in ") + pc::kOutcomeFile + " that " +
                                               CallerInfo.UserName + " was told of " + std::to_string(outcomes.size()) +
                                               " outcomes (" + pc::dos::DescribeError(error) +
                                               "); they will be told again");
  }
}

}  // namespace

// Works from its parameters alone, without file or screen, and keeps the outcomes in the order
// given. Only their sentences need wrapping; the fixed lines are well within kWidth.
std::vector<NoticeLine> OutcomeNoticeLines(const std::vector<pc::OutcomeRecord>& outcomes, int waiting) {
  std::vector<NoticeLine> lines{{colour::kCyan, "What became of your restore requests:"}, {colour::kCyan, " "}};
  for (const pc::OutcomeRecord& outcome : outcomes) AddOutcome(lines, outcome);
  lines.push_back({colour::kCyan, " "});
  lines.push_back({colour::kCyan, WaitingSentence(waiting)});
  lines.push_back({colour::kCyan, " "});
  return lines;
}

void TellOutcomes() {
  if (DoorOptions().NoOutcomes) return;
  std::vector<pc::OutcomeRecord> records;
  // A failed read costs the caller the notice, not the call: the menu follows as usual.
  if (const int error = pc::ReadOutcomes(0, records); error != pc::dos::error::kNone) {
    pc::SystemLog(pc::LogPriority::kWarning, std::string("cannot read ") + pc::kOutcomeFile + " (" +
                                                 pc::dos::DescribeError(error) + "): the caller is not told of outcomes");
    return;
  }
  const std::vector<pc::OutcomeRecord> untold = pc::UntoldOutcomes(records, CallerInfo.UserName);
  // Leaves before the queue is read or the screen cleared, so waiting requests alone bring up no
  // notice.
  if (untold.empty()) return;
  Show(OutcomeNoticeLines(untold, WaitingRequests()));
  NoteTold(untold);
  DoorSetColor(colour::kBlue, colour::kBlack);
  DoorWrite("Press any Key to continue");
  // Holds the last page, which the menu would otherwise clear at once.
  DoorReadKey();
}

}  // namespace reeltrove
