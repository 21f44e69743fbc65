// reeltrove: the door, on the Linux machine.
#include <string>
#include <vector>

#include "door/reeltrove.h"
#include "platform/linux/linux_machine.h"

int main(int argc, char** argv) {
  pc::linux_host::LinuxMachine machine;
  const int exitCode = reeltrove::ReelTroveMain(std::vector<std::string>(argv + 1, argv + argc));
  machine.Shutdown();
  return exitCode;
}
