#pragma once
// The machine a program runs on: the devices that main (Linux) or a test (simulated) installs.
#include "platform/devices.h"

namespace pc {

class ProcessDevice;

// New devices are added at the end, so that older installers stay valid.
struct Machine {
  DisplayDevice* display = nullptr;
  KeyboardDevice* keyboard = nullptr;
  ClockDevice* clock = nullptr;
  ProcessDevice* process = nullptr;
};

Machine& TheMachine();
void InstallMachine(const Machine& machine);

}  // namespace pc
