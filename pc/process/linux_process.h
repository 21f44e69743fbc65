#pragma once
// The Linux process device: runs a host program with the arguments an argument text becomes,
// and waits for it, the way a DOS program's Exec hands the machine to its child.
#include <functional>

#include "pc/process/process.h"

namespace pc::linux_host {

// What the machine does with the sysop's terminal around a child: gives it back in its normal mode
// to an interactive child and takes it again afterwards, or has it painted again after a child that
// only wrote on it. Each may be empty (no terminal).
struct TerminalHandOver {
  std::function<void()> suspend;
  std::function<void()> resume;
  std::function<void()> repaint;
};

class LinuxProcess : public ProcessDevice {
 public:
  // ownSignalHandlersInForce tells whether the program's own signal handlers (the termination
  // handlers among them) are in force, which says how the keyboard's signals are kept from the
  // program while a child runs; empty: never.
  explicit LinuxProcess(TerminalHandOver terminal = {}, std::function<bool()> ownSignalHandlersInForce = {})
      : terminal_(std::move(terminal)), ownSignalHandlersInForce_(std::move(ownSignalHandlersInForce)) {}
  ExecOutcome Run(const std::string& program, const std::string& argumentText) override;
  bool Superuser() const override;

 private:
  static void Do(const std::function<void()>& step) {
    if (step) step();
  }
  TerminalHandOver terminal_;
  std::function<bool()> ownSignalHandlersInForce_;
};

}  // namespace pc::linux_host
