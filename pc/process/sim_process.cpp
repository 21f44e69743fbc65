#include "pc/process/sim_process.h"

namespace pc::sim {

ExecOutcome SimProcess::Run(const std::string& program, const std::string& argumentText) {
  runs.push_back(ProgramRun{program, argumentText});
  return onRun ? onRun(runs.back()) : outcome;
}

}  // namespace pc::sim
