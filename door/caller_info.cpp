/*
 * Defines the shared caller record, reset by assigning a default-constructed one.
 */
#include "door/caller_info.h"

namespace reeltrove {

CallerRecord CallerInfo;

void ResetCallerInfo() { CallerInfo = CallerRecord{}; }

}  // namespace reeltrove
