#pragma once
// The machine a program runs on: the devices that main (Linux) or a test (simulated) installs.
#include "pc/machine/devices.h"

namespace pc {

class ProcessDevice;
class HandlerDevice;
class SerialHardware;
class NodeBoard;

// New devices are added at the end, so that older installers stay valid.
struct Machine {
  DisplayDevice* display = nullptr;
  KeyboardDevice* keyboard = nullptr;
  ClockDevice* clock = nullptr;
  ProcessDevice* process = nullptr;
  HandlerDevice* handlers = nullptr;  // the program's own interrupt handlers and the system's
  SerialHardware* serial = nullptr;   // the UARTs, the 8259 and the interrupt vectors
  NodeBoard* nodes = nullptr;         // where the running nodes are listed and watched
};

Machine& TheMachine();
void InstallMachine(const Machine& machine);

}  // namespace pc
