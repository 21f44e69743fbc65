// reeltrove: the door, on the Linux machine; and the sysop's list and watch of running doors.
#include <cstdio>
#include <string>
#include <vector>

#include "door/reeltrove.h"
#include "door/setup/node_name.h"
#include "platform/linux/linux_machine.h"
#include "platform/linux/watch_client.h"
#include "platform/version.h"

namespace {

void PrintHelp() {
  std::printf(
      "Usage: reeltrove CONFIG [LOCAL] [--node N]   runs the door for one caller\n"
      "       reeltrove --who                       lists the running doors\n"
      "       reeltrove --watch [NODE]              shows a running door's local screen on this terminal\n"
      "                                             and makes it the node's keyboard; %s detaches\n"
      "       reeltrove --version                   says which version this is\n"
      "\n"
      "--node N names the node where --who lists it and --watch finds it (else the drop file's\n"
      "node, the drop-file directory's last component, or the process id).\n",
      pc::linux_host::kDetachKeyName);
}

// Takes --node N out of the door's parameters, naming the node by it.
std::vector<std::string> TakeNodeOption(std::vector<std::string> parameters) {
  for (std::size_t i = 0; i + 1 < parameters.size(); ++i) {
    if (parameters[i] == "--node") {
      reeltrove::SetCommandLineNodeName(parameters[i + 1]);
      parameters.erase(parameters.begin() + static_cast<std::ptrdiff_t>(i), parameters.begin() + static_cast<std::ptrdiff_t>(i + 2));
      break;
    }
  }
  return parameters;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  // Answered before the machine takes the terminal, so that asking for the version starts nothing.
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("reeltrove %s\n", pc::kProductVersion);
    return 0;
  }
  if (!parameters.empty() && parameters[0] == "--help") {
    PrintHelp();
    return 0;
  }
  if (!parameters.empty() && parameters[0] == "--who") return pc::linux_host::RunWho();
  if (!parameters.empty() && parameters[0] == "--watch") {
    return pc::linux_host::RunWatch(parameters.size() > 1 ? parameters[1] : std::string());
  }
  pc::linux_host::LinuxMachine machine;
  const int exitCode = reeltrove::ReelTroveMain(TakeNodeOption(parameters));
  machine.Shutdown();
  return exitCode;
}
