#pragma once
// The sysop's extended keys on the local keyboard.
#include <cstdint>

namespace reeltrove {

// Carries out the command of an extended key's scan code; unassigned keys are dropped.
void RunSysopKey(std::uint8_t scanCode);

}  // namespace reeltrove
