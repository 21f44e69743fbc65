#pragma once
// The program's signal dispositions swapped with the defaults around a child program.
#include <array>
#include <csignal>

#include "pc/program/handlers.h"

namespace pc::linux_host {

class SignalHandlers : public HandlerDevice {
 public:
  void SwapVectors() override;
  // True while the program's own are in force (the termination handlers among them).
  bool OwnInForce() const { return !systemInForce_; }

 private:
  // The signals a DOS program's own interrupt handlers stand for: the divide error, Ctrl-C and
  // Ctrl-Break, and those of the terminal the program hands over (the stop key, resizes). Hang-up
  // and termination keep the program's handlers, so that a call ended meanwhile still ends cleanly.
  static constexpr std::array<int, 5> kSignals = {SIGFPE, SIGINT, SIGQUIT, SIGTSTP, SIGWINCH};

  std::array<struct sigaction, kSignals.size()> programOwn_{};
  bool systemInForce_ = false;
};

}  // namespace pc::linux_host
