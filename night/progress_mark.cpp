#include "night/progress_mark.h"

#include <string>

#include "pc/dos/dos_file.h"
#include "pc/dos/outcome_record.h"
#include "pc/dos/text_file.h"

namespace dusktrove {

namespace {
constexpr char kNewMark[] = "flagfile.dnw";

// A whole line that reads as a count of 0 or more.
std::optional<std::int32_t> Count(const pc::ShortText& line) {
  bool ok = false;
  const std::int32_t value = pc::ConvertWholeText(line, &ok);
  if (!ok || value < 0) return std::nullopt;
  return value;
}
}  // namespace

Progress ReadProgress() {
  pc::TextReader mark;
  // Written by the run before, maybe on another machine: read as the file system holds it.
  if (mark.Open(kProgressMark, pc::LineEnds::kDos, pc::Currency::kFresh) != pc::dos::error::kNone) return {};
  pc::ShortText finished;
  pc::ShortText putBackFrom;
  pc::ShortText outcomesFrom;
  // A mark that does not read as a count is no mark: the work file is then carried out whole.
  if (!mark.ReadLine(finished) || !mark.ReadLine(putBackFrom)) return {};
  const std::optional<std::int32_t> count = Count(finished);
  if (!count) return {};
  Progress progress{*count, std::nullopt, std::nullopt};
  if (!putBackFrom.empty()) progress.putBackFrom = Count(putBackFrom);
  // A put-back whose queue length cannot be read is looked for in the whole queue.
  if (!putBackFrom.empty() && !progress.putBackFrom) progress.putBackFrom = 0;
  // A mark written before outcomes were recorded has no third line.
  if (mark.ReadLine(outcomesFrom) && !outcomesFrom.empty()) progress.outcomesFrom = Count(outcomesFrom);
  return progress;
}

int MarkProgress(const Progress& progress) {
  std::string text = std::to_string(progress.finished) + "\r\n";
  text += progress.putBackFrom ? std::to_string(*progress.putBackFrom) + "\r\n" : std::string("\r\n");
  text += std::to_string(pc::OutcomeFileLength()) + "\r\n";
  pc::TextWriter mark;
  int error = mark.Create(kNewMark);
  if (error != pc::dos::error::kNone) return error;
  error = mark.Write(text);
  if (error == pc::dos::error::kNone) error = mark.HostFile().Sync();
  const int closeError = mark.Close();
  if (error == pc::dos::error::kNone) error = closeError;
  if (error == pc::dos::error::kNone) error = pc::dos::RenameFile(kNewMark, kProgressMark);
  if (error != pc::dos::error::kNone) pc::dos::DeleteFile(kNewMark);
  return error;
}

void ForgetProgress() {
  pc::dos::DeleteFile(kProgressMark);
  pc::dos::DeleteFile(kNewMark);
}

}  // namespace dusktrove
