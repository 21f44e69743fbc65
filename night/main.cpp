// dusktrove: the night runner, on the Linux machine.
#include "night/dusktrove.h"
#include "platform/linux/linux_machine.h"

int main() {
  pc::linux_host::LinuxMachine machine;
  const int exitCode = dusktrove::DuskTroveMain();
  machine.Shutdown();
  return exitCode;
}
