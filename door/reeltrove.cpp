#include "door/reeltrove.h"

#include <cstdio>

#include "door/caller_info.h"
#include "door/catalogue.h"
#include "door/io/ansi_interpreter.h"
#include "door/io/door_input.h"
#include "door/io/serial_driver.h"
#include "door/main_menu.h"
#include "door/setup/caller_line_choice.h"
#include "door/setup/door_init.h"
#include "door/setup/node_number.h"
#include "door/sysop/chat.h"
#include "door/sysop/dos_shell.h"
#include "door/sysop/sysop_keys.h"
#include "door/io/status_line.h"
#include "machines/platform_reset.h"
#include "pc/program/halt.h"

namespace reeltrove {

int ReelTroveMain(std::vector<std::string> parameters) {
  const CommandLineVerdict verdict = TakeCommandLine(parameters);
  if (verdict.kind != CommandLineVerdict::Kind::kRunDoor) return ShowCommandLineVerdict(verdict);
  return RunDoorProgram();
}

int RunDoorProgram() {
  return pc::RunProgram([] {
    InstallSysopKeys(RunSysopKey);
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
  ResetCallerInfo();
  ResetAnsiInterpreter();
  ResetSerialDriver();
  ResetStatusLine();
  ResetCatalogue();
  ResetChat();
  ResetDosShell();
  SetCommandLine({});
  ResetDoorOptions();
  ResetCallerLineChoice();
  SetNodeNumber(0);
  pc::ResetPlatform();
  InstallSysopKeys(RunSysopKey);
}

}  // namespace reeltrove
