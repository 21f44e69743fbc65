/*
 * Sorts out the command line and runs what it asks for: a check, a text to show, or the door
 * itself. For the door, the sysop keys and the lock waiter are installed first, so that they are
 * in place during DoorInit and the menu.
 */
#include "door/reeltrove.h"

#include <cstdio>
#include <iostream>

#include "door/door_call.h"
#include "door/io/door_input.h"
#include "door/lock_wait.h"
#include "door/main_menu.h"
#include "door/setup/door_check.h"
#include "door/setup/door_init.h"
#include "door/sysop/sysop_keys.h"
#include "machines/platform_reset.h"
#include "pc/program/halt.h"

namespace reeltrove {

int ReelTroveMain(std::vector<std::string> parameters) {
  const CommandLineVerdict verdict = TakeCommandLine(parameters);
  // Must come before the next test, which takes any kind but kRunDoor for a text to show.
  if (verdict.kind == CommandLineVerdict::Kind::kCheck) return RunDoorCheck(std::cout);
  if (verdict.kind != CommandLineVerdict::Kind::kRunDoor) return ShowCommandLineVerdict(verdict);
  return RunDoorProgram();
}

int RunDoorProgram() {
  return pc::RunProgram([] {
    InstallSysopKeys(RunSysopKey);
    pc::dos::SetLockWaiter(DoorLockWait);
    DoorInit();
    RunDoor();
  });
}

int ShowCommandLineVerdict(const CommandLineVerdict& verdict) {
  std::FILE* out = verdict.kind == CommandLineVerdict::Kind::kRefused ? stderr : stdout;
  std::fputs(verdict.text.c_str(), out);
  std::fflush(out);
  return verdict.exitCode;
}

void ResetDoor() {
  ResetCall();
  pc::ResetPlatform();
  InstallSysopKeys(RunSysopKey);
  pc::dos::SetLockWaiter(DoorLockWait);
}

}  // namespace reeltrove
