// reeltrove: the door, on the Linux machine.
#include <cstdio>
#include <string>
#include <vector>

#include "door/reeltrove.h"
#include "platform/linux/linux_machine.h"
#include "platform/version.h"

int main(int argc, char** argv) {
  // Answered before the machine takes the terminal, so that asking for the version starts nothing.
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("reeltrove %s\n", pc::kProductVersion);
    return 0;
  }
  pc::linux_host::LinuxMachine machine;
  const int exitCode = reeltrove::ReelTroveMain(std::vector<std::string>(argv + 1, argv + argc));
  machine.Shutdown();
  return exitCode;
}
