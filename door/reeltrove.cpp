#include "door/reeltrove.h"

#include "door/caller_info.h"
#include "door/catalogue.h"
#include "door/io/ansi_interpreter.h"
#include "door/io/serial_driver.h"
#include "door/main_menu.h"
#include "door/setup/door_init.h"
#include "door/sysop/chat.h"
#include "door/sysop/dos_shell.h"
#include "door/sysop/status_line.h"
#include "platform/halt.h"
#include "platform/platform_reset.h"

namespace reeltrove {

int ReelTroveMain(std::vector<std::string> parameters) {
  SetCommandLine(std::move(parameters));
  return pc::RunProgram([] {
    DoorInit();
    RunDoor();
  });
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
  pc::ResetPlatform();
}

}  // namespace reeltrove
