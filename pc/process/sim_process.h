#pragma once
// The simulated process device: records each program run with its argument text and gives the
// outcome the test scripted.
#include <functional>
#include <string>
#include <vector>

#include "pc/process/process.h"

namespace pc::sim {

struct ProgramRun {
  std::string program;
  std::string argumentText;
};

class SimProcess : public ProcessDevice {
 public:
  ExecOutcome Run(const std::string& program, const std::string& argumentText) override;
  bool Superuser() const override { return superuser; }

  bool superuser = false;  // the program runs as root
  std::vector<ProgramRun> runs;
  // The outcome of every run, unless onRun is set.
  ExecOutcome outcome;
  // Called for each run (after it is recorded), standing in for what the program does.
  std::function<ExecOutcome(const ProgramRun&)> onRun;
};

}  // namespace pc::sim
