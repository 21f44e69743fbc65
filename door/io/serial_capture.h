#pragma once
// What the door has sent toward the modem since the last call (tests read the caller's bytes here).
#include <string>

namespace reeltrove {

std::string TakeCapturedModemBytes();

}  // namespace reeltrove
