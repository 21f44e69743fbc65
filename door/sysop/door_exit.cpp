#include "door/sysop/door_exit.h"

#include "door/io/door_output.h"
#include "door/io/serial_driver.h"
#include "pc/screen/console.h"
#include "pc/screen/pc_colour.h"

namespace reeltrove {

namespace colour = pc::colour;

void DoorExit() {
  // A caller who sent XOFF and never XON must not keep the door from ending.
  ComLiftPause();
  DoorSetColor(colour::kLightGrey, colour::kBlack);
  ComClose();
  pc::console::SetTextAttr(pc::console::kNormalAttribute);
  pc::console::Window(1, 24, 80, 25);
  pc::console::ClrScr();
}

}  // namespace reeltrove
