#pragma once
// The door and the night runner run as fresh programs on a fresh simulated machine, as the unit
// tests run them, with their log lines and run-time error reports kept off the fuzzer's output.
#include <functional>
#include <string>
#include <vector>

#include "machines/sim_machine.h"

namespace fuzz {

// A fresh door on a fresh machine: prepare sets the machine up, then body runs as the door's
// program. Returns its exit code.
int RunDoorProgram(const std::function<void(pc::sim::SimMachine&)>& prepare, const std::function<void()>& body);

// The whole door with its command line, the caller hanging up after the given virtual seconds.
int RunWholeDoor(const std::vector<std::string>& parameters, int secondsUntilHangUp);

// A file of a run: its name relative to the current directory, and its bytes.
struct InputFile {
  std::string name;
  std::string bytes;
};

// Writes a node directory "node" with a configuration naming the BBS type, and the drop files
// given (named inside it), then runs the whole door on it as the BBS starts it.
int RunDoorOnNode(const std::string& bbsType, const std::vector<InputFile>& dropFiles);

// A fresh night runner on a fresh machine in the current directory; returns its exit code.
int RunNightRunner();

}  // namespace fuzz
