#include "night/progress_mark.h"

#include <string>

#include "platform/dos/dos_file.h"
#include "platform/dos/text_file.h"

namespace dusktrove {

namespace {
constexpr char kNewMark[] = "flagfile.dnw";
}

int FinishedRequests() {
  pc::TextReader mark;
  // Written by the run before, maybe on another machine: read as the file system holds it.
  if (mark.Open(kProgressMark, pc::LineEnds::kDos, pc::Currency::kFresh) != pc::dos::error::kNone) return 0;
  std::int32_t count = 0;
  // A mark that does not read as a count is no mark: the work file is then carried out whole.
  if (!mark.ReadNumber(count) || count < 0) return 0;
  return count;
}

void MarkFinished(int count) {
  pc::TextWriter mark;
  if (mark.Create(kNewMark) != pc::dos::error::kNone) return;
  const bool written = mark.WriteLine(std::to_string(count)) == pc::dos::error::kNone &&
                       mark.HostFile().Sync() == pc::dos::error::kNone;
  mark.Close();
  if (written) {
    pc::dos::RenameFile(kNewMark, kProgressMark);
  } else {
    pc::dos::DeleteFile(kNewMark);
  }
}

void ForgetProgress() {
  pc::dos::DeleteFile(kProgressMark);
  pc::dos::DeleteFile(kNewMark);
}

}  // namespace dusktrove
