#pragma once
// The door's start-up: from program start to the moment the main program may talk to the caller.
#include <string>
#include <vector>

namespace reeltrove {

// Runs once before the main program; returns only on success, every failure ends the program.
void DoorInit();

// The door's command line (parameters only, without the program name).
void SetCommandLine(std::vector<std::string> parameters);
const std::vector<std::string>& CommandLine();

}  // namespace reeltrove
