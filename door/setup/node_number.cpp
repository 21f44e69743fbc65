/*
 * Keeps one program-wide node number, 0 until SetNodeNumber replaces it.
 */
#include "door/setup/node_number.h"

namespace reeltrove {

namespace {
std::int32_t nodeNumber = 0;
}

std::int32_t NodeNumber() { return nodeNumber; }

void SetNodeNumber(std::int32_t node) { nodeNumber = node; }

}  // namespace reeltrove
