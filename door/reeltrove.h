#pragma once
// The door as a program: its entry on whatever machine is installed, and the reset of its state.
#include <string>
#include <vector>

#include "door/setup/door_options.h"

namespace reeltrove {

// Runs the door with its command-line words and returns its exit code: the options are taken
// first (--help, --version and a command line refused end there, with their text shown).
int ReelTroveMain(std::vector<std::string> parameters);

// Runs the door on the command line TakeCommandLine has taken, and returns its exit code.
int RunDoorProgram();

// Shows what a command line that does not run the door asked for (help, version, or the reason
// and the usage on stderr) and returns the exit code.
int ShowCommandLineVerdict(const CommandLineVerdict& verdict);

// The door as a fresh program: the call made afresh (door/door_call.h), the platform reset, the
// sysop's keys installed.
void ResetDoor();

}  // namespace reeltrove
