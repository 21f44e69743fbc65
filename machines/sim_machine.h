#pragma once
// The simulated machine for tests: a virtual clock, a scripted keyboard and a display that counts
// beeps, and the serial hardware with the caller's line on COM1. Constructing one installs it and
// resets the video cells and the console.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock/sim_clock.h"
#include "pc/keyboard/sim_keyboard.h"
#include "pc/machine/devices.h"
#include "pc/process/sim_process.h"
#include "pc/program/handlers.h"
#include "pc/program/sim_handlers.h"
#include "pc/screen/sim_display.h"
#include "pc/screen/video.h"
#include "pc/serial/serial_hardware.h"
#include "pc/serial/sim_serial_line.h"

namespace pc::sim {

class SimMachine {
 public:
  SimMachine();
  ~SimMachine();
  SimMachine(const SimMachine&) = delete;
  SimMachine& operator=(const SimMachine&) = delete;

  SimClock clock;
  SimKeyboard keyboard{clock};
  SimDisplay display;
  SimProcess process;
  SimHandlers handlers;
  SerialHardware serial;
  SimSerialLine com1{serial, 1, clock};  // the caller's line, on COM1
  std::vector<PortWrite> portWrites;     // every port write since the machine started
};

}  // namespace pc::sim
