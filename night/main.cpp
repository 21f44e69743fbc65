// dusktrove: the night runner, on the Linux machine.
#include <cstdio>
#include <string>
#include <vector>

#include "machines/linux_machine.h"
#include "night/command_line.h"
#include "night/dusktrove.h"

int main(int argc, char** argv) {
  // --help, --version and an option dusktrove does not have are answered before anything of a run
  // (screen, logs, queue) is touched.
  if (const auto answer = dusktrove::InformationAnswer(std::vector<std::string>(argv + 1, argv + argc))) {
    std::fputs(answer->c_str(), stdout);
    return 0;
  }
  if (const auto refusal = dusktrove::RefusedOption(std::vector<std::string>(argv + 1, argv + argc))) {
    std::fputs(refusal->c_str(), stderr);
    return 2;
  }
  pc::linux_host::LinuxMachine machine;
  const int exitCode = dusktrove::DuskTroveMain();
  machine.Shutdown();
  return exitCode;
}
