#pragma once
// A machine for a command that prints its answer and shows no screen (dusktrove --check): a
// headless screen and keyboard, the system clock, the Linux process device and the system log.
// Constructing it installs it; it is uninstalled when it goes.
#include <memory>

namespace pc::linux_host {

class CommandMachine {
 public:
  CommandMachine();
  ~CommandMachine();
  CommandMachine(const CommandMachine&) = delete;
  CommandMachine& operator=(const CommandMachine&) = delete;

 private:
  struct Devices;
  std::unique_ptr<Devices> devices_;
};

}  // namespace pc::linux_host
