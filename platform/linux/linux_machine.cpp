#include "platform/linux/linux_machine.h"

#include "platform/linux/system_clock.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "platform/console.h"

namespace pc::linux_host {

struct LinuxMachine::Parts {
  SystemClock clock;
};

LinuxMachine::LinuxMachine() : parts_(std::make_unique<Parts>()) {
  ResetVideo();
  console::Reset();
  InstallMachine(Machine{nullptr, nullptr, &parts_->clock});
}

LinuxMachine::~LinuxMachine() { Shutdown(); }

void LinuxMachine::Shutdown() { InstallMachine(Machine{}); }

}  // namespace pc::linux_host
