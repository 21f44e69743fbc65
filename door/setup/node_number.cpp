/*
 * Keeps no number of its own: both functions go through a reference into TheCall.
 */
#include "door/setup/node_number.h"
#include "door/door_call.h"

namespace reeltrove {

namespace {
std::int32_t& nodeNumber = TheCall.nodeNumber;
}

std::int32_t NodeNumber() { return nodeNumber; }

void SetNodeNumber(std::int32_t node) { nodeNumber = node; }

}  // namespace reeltrove
