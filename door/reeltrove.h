#pragma once
// The door as a program: its entry on whatever machine is installed, and the reset of its state.
#include <string>
#include <vector>

namespace reeltrove {

// Runs the door with its command-line parameters and returns its exit code.
int ReelTroveMain(std::vector<std::string> parameters);

// Every global of the door back to its start value (a fresh program).
void ResetDoor();

}  // namespace reeltrove
