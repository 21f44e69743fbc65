/*
 * Gives readers and writers the option values held in TheCall, through one shared reference.
 */
#include "door/door_option_values.h"
#include "door/door_call.h"

namespace reeltrove {

namespace {
DoorOptionValues& options = TheCall.options;
}

const DoorOptionValues& DoorOptions() { return options; }

DoorOptionValues& ChangeDoorOptions() { return options; }

// Handle 0 counts as a named socket; the default -1 does not.
bool TransportNamed() { return options.Stdio || options.SocketHandle >= 0 || !options.ConnectTo.empty(); }

void ResetDoorOptions() { options = DoorOptionValues{}; }

}  // namespace reeltrove
