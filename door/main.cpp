// reeltrove: the door, on the Linux machine.
#include <string>
#include <vector>

#include "door/reeltrove.h"
#include "door/setup/door_options.h"
#include "platform/linux/linux_machine.h"

int main(int argc, char** argv) {
  // The command line first, before the machine takes the terminal: --help, --version and a refused
  // option start nothing, and a caller on stdio means the terminal there is the caller's.
  const reeltrove::CommandLineVerdict verdict =
      reeltrove::TakeCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (verdict.kind != reeltrove::CommandLineVerdict::Kind::kRunDoor) {
    return reeltrove::ShowCommandLineVerdict(verdict);
  }
  pc::linux_host::LinuxMachine machine(reeltrove::DoorOptions().Stdio);
  const int exitCode = reeltrove::RunDoorProgram();
  machine.Shutdown();
  return exitCode;
}
