#pragma once
// The door's main program: title, opening screen, menu and farewell.

namespace reeltrove {

// Runs from the end of the start-up until the caller quits (the program then ends).
void RunDoor();

}  // namespace reeltrove
