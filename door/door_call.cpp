#include "door/door_call.h"

#include <memory>

namespace reeltrove {

DoorCall TheCall;

// Bound once to their part of the call, which ResetCall rebuilds in place.
CallerRecord& CallerInfo = TheCall.callerInfo;
SerialDriverState& SerialDriver = TheCall.serialDriver;

void ResetCall() {
  // Built in place, not assigned: the receive ring's atomics cannot be, and what is bound to a
  // part of the call stays bound.
  std::destroy_at(&TheCall);
  std::construct_at(&TheCall);
}

}  // namespace reeltrove
