#include "night/progress_mark.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "night/flushed_log.h"
#include "pc/dos/dos_file.h"
#include "pc/dos/file_bytes.h"
#include "pc/dos/outcome_record.h"

namespace dusktrove {

namespace {

constexpr std::string_view kDone = "done ";
constexpr std::string_view kBack = " back ";
constexpr std::string_view kOutcomes = " outcomes ";

FlushedLog mark{kProgressMark};

// Digits alone, as a count of 0 or more that fits the type.
template <typename Count>
std::optional<Count> CountOf(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  Count value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The progress one line of the mark gives, if it holds an entry: "done N", then " back P" for a
// put-back and " outcomes L" for the outcome file's length. What a cut left before the entry on
// the same line (NULs, part of an entry) is passed over: the entry begins at the last "done ". An
// outcome length that cannot be read is an entry a cut tore (its end lost, or its start with a
// later entry's end after it), no entry: a count without its length would have the next run carry
// out a request that may have been finished.
std::optional<Progress> Entry(std::string_view line) {
  const std::size_t start = line.rfind(kDone);
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(start + kDone.size());
  const std::size_t back = rest.find(kBack);
  const std::size_t outcomes = rest.find(kOutcomes);
  const std::optional<int> finished = CountOf<int>(rest.substr(0, std::min(back, outcomes)));
  if (!finished) return std::nullopt;
  Progress progress{*finished, std::nullopt, std::nullopt};
  if (outcomes != std::string_view::npos) {
    progress.outcomesFrom = CountOf<std::int64_t>(rest.substr(outcomes + kOutcomes.size()));
    if (!progress.outcomesFrom) return std::nullopt;
    rest = rest.substr(0, outcomes);
  }
  // A put-back whose queue length cannot be read is looked for in the whole queue.
  if (back != std::string_view::npos) {
    progress.putBackFrom = CountOf<std::int64_t>(rest.substr(back + kBack.size())).value_or(0);
  }
  return progress;
}

}  // namespace

Progress ReadProgress() {
  std::string bytes;
  // Written by the run before, maybe on another machine: read as the file system holds it.
  if (pc::ReadBytesFrom(kProgressMark, 0, bytes) != pc::dos::error::kNone) return {};
  Progress progress;
  // Only whole lines count: the text after the last line end is an entry a cut stopped.
  std::size_t from = 0;
  for (std::size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", from)) {
    if (const std::optional<Progress> entry = Entry(std::string_view(bytes).substr(from, end - from))) {
      progress = *entry;
    }
    from = end + 2;
  }
  return progress;
}

int MarkProgress(const Progress& progress, Flush flush) {
  std::string entry = std::string(kDone) + std::to_string(progress.finished);
  if (progress.putBackFrom) entry += std::string(kBack) + std::to_string(*progress.putBackFrom);
  // Not value_or: the length is read only when the run does not know it.
  const std::int64_t outcomes = progress.outcomesFrom ? *progress.outcomesFrom : pc::OutcomeFileLength();
  entry += std::string(kOutcomes) + std::to_string(outcomes);
  return mark.Append(entry + "\r\n", flush);
}

void CloseProgressMark() { mark.Close(); }

bool ForgetProgress() {
  mark.Close();
  return pc::dos::DeleteFile(kProgressMark) == pc::dos::error::kNone;
}

}  // namespace dusktrove
