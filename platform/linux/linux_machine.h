#pragma once
// The Linux machine: the sysop's terminal as screen and keyboard, the system clock, and (without a
// terminal) a headless screen. Constructing it installs it; Shutdown puts the terminal back.
#include <memory>

namespace pc::linux_host {

class LinuxMachine {
 public:
  LinuxMachine();
  ~LinuxMachine();
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;

  // Shows the last screen, puts the terminal back in its normal mode and uninstalls the machine.
  void Shutdown();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace pc::linux_host
