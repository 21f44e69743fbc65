#pragma once
// What the night run sets aside of a work file (see night/queue_records.h) is kept for the sysop in
// "flagfile.bad", so that nothing of the queue is deleted while it exists nowhere else.
#include <string_view>

namespace dusktrove {

inline constexpr char kDamagedRest[] = "flagfile.bad";

// Appends the bytes set aside to "flagfile.bad" (created when missing) and has them reach the disk,
// unless the file ends with them already (kept by a run that was killed before it deleted the work
// file). Returns 0 or the DOS error.
int KeepDamagedRest(std::string_view rest);

}  // namespace dusktrove
