// dusktrove: the night runner, on the Linux machine.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "machines/command_machine.h"
#include "machines/linux_machine.h"
#include "night/command_line.h"
#include "night/dusktrove.h"
#include "night/night_report.h"
#include "night/set_up_check.h"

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
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  switch (dusktrove::ChosenCommand(arguments)) {
    case dusktrove::NightCommand::kReport: return dusktrove::WriteReport(dusktrove::ReportForm::kText, std::cout);
    case dusktrove::NightCommand::kReportJson: return dusktrove::WriteReport(dusktrove::ReportForm::kJson, std::cout);
    case dusktrove::NightCommand::kCheck: {
      // TAPE find runs through the command interpreter, as the run's restores do; no screen is shown.
      const pc::linux_host::CommandMachine commandMachine;
      return dusktrove::RunNightCheck(std::cout);
    }
    case dusktrove::NightCommand::kRun: break;
  }
  pc::linux_host::LinuxMachine machine;
  const int exitCode = dusktrove::DuskTroveMain();
  machine.Shutdown();
  return exitCode;
}
