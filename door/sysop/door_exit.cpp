#include "door/sysop/door_exit.h"

#include "door/io/door_output.h"
#include "door/io/serial_driver.h"
#include "platform/console.h"

namespace reeltrove {

void DoorExit() {
  // A caller who sent XOFF and never XON must not keep the door from ending.
  ComLiftPause();
  DoorSetColor(7, 0);
  ComClose();
  pc::console::SetTextAttr(pc::console::kNormalAttribute);
  pc::console::Window(1, 24, 80, 25);
  pc::console::ClrScr();
}

}  // namespace reeltrove
