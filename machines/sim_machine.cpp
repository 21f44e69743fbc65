/*
 * Connects the simulated devices to one another and installs them for as long as the object lives.
 */
#include "machines/sim_machine.h"

#include <string>

#include "machines/platform_reset.h"
#include "pc/machine/machine.h"
#include "pc/screen/video.h"

namespace pc::sim {

SimMachine::SimMachine() {
  ResetPlatform();
  serial.RecordWrites(&portWrites);
  // The flag is read at each rest, so a test can switch delivery on or off midway.
  clock.afterRest = [this] {
    if (com1.deliverOnRest) com1.DeliverAll();
  };
  Machine machine{&display, &keyboard, &clock, &process};
  machine.handlers = &handlers;
  machine.serial = &serial;
  InstallMachine(machine);
}

SimMachine::~SimMachine() { InstallMachine(Machine{}); }

}  // namespace pc::sim
