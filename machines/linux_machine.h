#pragma once
// The Linux machine: the sysop's terminal as screen and keyboard, the system clock, and (without a
// terminal) a headless screen. Constructing it installs it; Shutdown puts the terminal back.
#include <memory>

namespace pc::linux_host {

class LinuxMachine {
 public:
  // callerOnStdio: stdin and stdout are the caller's line, not the sysop's terminal: the machine is
  // then headless, and what it reports for the sysop goes to stderr only when stderr is not the
  // caller's line too. callerSocket: the caller's socket the host passed (-1 for none); what the
  // machine reports goes to stderr only when stderr is not that socket (inetd hands it over on
  // stdin, stdout and stderr).
  explicit LinuxMachine(bool callerOnStdio = false, int callerSocket = -1);
  ~LinuxMachine();
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;

  // Shows the last screen, leaves the cursor below it, puts the terminal back in its normal mode
  // and uninstalls the machine.
  void Shutdown();

 private:
  struct Devices;
  std::unique_ptr<Devices> devices_;
};

// Ends the installed machine's current (or next) rest at once, so that a busy wait looks again
// at once. Safe from any thread: a receive thread calls it when it has received a character.
void WakeRests();

}  // namespace pc::linux_host
