#include "fuzz/support/programs.h"

#include <stdlib.h>

#include "door/reeltrove.h"
#include "door/setup/door_init.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/scratch_directory.h"
#include "night/dusktrove.h"
#include "pc/log/log_report.h"
#include "pc/program/halt.h"

namespace fuzz {

namespace {

// The report of an exception that no part of the program expected: a fault, whatever the input.
constexpr std::string_view kUnexpectedError = "Runtime error 255";

// Keeps what a program reports to its log and its run-time errors quiet for one run, and fails
// the run when the program ended on an exception nothing in it expected.
class QuietReports {
 public:
  QuietReports() {
    pc::SetLogReport([](std::string_view) {});
    pc::SetErrorReport([this](const std::string& report) { errorReport_ = report; });
  }
  ~QuietReports() {
    pc::SetLogReport(nullptr);
    pc::SetErrorReport(nullptr);
    Expect(!errorReport_.starts_with(kUnexpectedError), errorReport_);
  }
  QuietReports(const QuietReports&) = delete;
  QuietReports& operator=(const QuietReports&) = delete;

 private:
  std::string errorReport_;
};

}  // namespace

int RunDoorProgram(const std::function<void(pc::sim::SimMachine&)>& prepare, const std::function<void()>& body) {
  QuietReports quiet;
  pc::sim::SimMachine machine;
  reeltrove::ResetDoor();
  machine.keyboard.endOfInput = true;
  prepare(machine);
  const int exitCode = pc::RunProgram(body);
  reeltrove::ResetDoor();
  return exitCode;
}

int RunWholeDoor(const std::vector<std::string>& parameters, int secondsUntilHangUp) {
  int exitCode = -1;
  RunDoorProgram([&](pc::sim::SimMachine& machine) { machine.com1.HangUpAt(machine.clock.NowMs() + secondsUntilHangUp * 1000LL); },
                 [&] { exitCode = reeltrove::ReelTroveMain(parameters); });
  return exitCode;
}

int RunDoorOnNode(const std::string& bbsType, const std::vector<InputFile>& dropFiles) {
  constexpr int kSecondsOfCall = 5;
  WriteFile("node/reeltrove.cfg", bbsType + "\r\nnode\r\nnode 1\r\n\r\n0\r\n");
  for (const InputFile& file : dropFiles) WriteFile("node/" + file.name, file.bytes);
  return RunWholeDoor({"node/reeltrove.cfg"}, kSecondsOfCall);
}

int RunNightRunner() {
  QuietReports quiet;
  ::setenv("COMSPEC", "/bin/sh", 1);
  pc::sim::SimMachine machine;
  dusktrove::ResetDuskTrove();
  const int exitCode = dusktrove::DuskTroveMain();
  dusktrove::ResetDuskTrove();
  return exitCode;
}

}  // namespace fuzz
