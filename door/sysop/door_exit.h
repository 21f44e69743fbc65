#pragma once
// The door's exit handler: runs once however the door ends.

namespace reeltrove {

// Colour reset on both sides, the port handed back with DTR raised, the status rows blanked.
void DoorExit();

}  // namespace reeltrove
