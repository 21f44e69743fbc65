#include "night/outcome_words.h"

namespace dusktrove {

namespace {

bool Says(std::string_view reason, std::string_view words) { return reason.find(words) != std::string_view::npos; }

}  // namespace

CallerVerdict VerdictOnFailure(std::string_view reason, const pc::FlagRecord& record) {
  const std::string volume = "volume " + record.Volume;
  // TAPE's own line (tape/restore.cpp, tape/volume_table.cpp) says which of these it was. Only a
  // file the volume does not hold fails for good: every other cause the sysop can mend by tonight.
  if (Says(reason, " is not on volume ")) return {pc::OutcomeKind::kFailed, "no such file on " + volume};
  if (Says(reason, "No space left on device") || Says(reason, "Disk quota exceeded")) {
    return {pc::OutcomeKind::kRetry, "the disk was full"};
  }
  if (Says(reason, "is not listed in") || Says(reason, ") does not exist")) {
    return {pc::OutcomeKind::kRetry, "the volume is not in the library"};
  }
  if (Says(reason, "damaged") || Says(reason, "cannot be read")) {
    return {pc::OutcomeKind::kRetry, volume + " could not be read"};
  }
  if (Says(reason, "cannot write") || Says(reason, "the directory of") || Says(reason, "is a directory")) {
    return {pc::OutcomeKind::kRetry, "the restored file could not be written"};
  }
  return {pc::OutcomeKind::kRetry, "the restore could not be done"};
}

}  // namespace dusktrove
