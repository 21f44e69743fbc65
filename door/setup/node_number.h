#pragma once
// The node the caller is on, as the host numbers it (DOOR32.SYS line 11): 0 when no drop file
// said. The sysop's watch and the logs name the node by it.
#include <cstdint>

namespace reeltrove {

std::int32_t NodeNumber();
void SetNodeNumber(std::int32_t node);

}  // namespace reeltrove
