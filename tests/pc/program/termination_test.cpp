// A termination asked for from outside ends the program at its next wait, exit procedures and all.
#include "pc/program/termination.h"

#include <gtest/gtest.h>

#include "machines/sim_machine.h"
#include "pc/clock/clock.h"
#include "pc/program/halt.h"

namespace pc {
namespace {

TEST(TerminationTest, EndsTheProgramAtItsNextWaitWithItsExitProceduresRun) {
  sim::SimMachine machine;
  ResetExitProcs();
  int exitProcsRun = 0;
  bool passedTheWait = false;
  const int exitCode = RunProgram([&] {
    AddExitProc([&] { ++exitProcsRun; });
    RequestTermination();
    Idle();
    passedTheWait = true;
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(passedTheWait);
  EXPECT_EQ(exitProcsRun, 1);
  EXPECT_FALSE(TerminationRequested());
}

TEST(TerminationTest, APauseIsAWaitToo) {
  sim::SimMachine machine;
  ResetExitProcs();
  RequestTermination();
  EXPECT_EQ(RunProgram([] { Delay(1000); }), 0);
  EXPECT_TRUE(machine.clock.delays.empty());
}

}  // namespace
}  // namespace pc
