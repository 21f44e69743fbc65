/*
 * Owns the devices of a command without a screen and keeps them installed as the current machine
 * from construction to destruction.
 */
#include "machines/command_machine.h"

#include "machines/platform_reset.h"
#include "pc/clock/system_clock.h"
#include "pc/log/syslog_sink.h"
#include "pc/machine/machine.h"
#include "pc/process/linux_process.h"
#include "pc/screen/headless_devices.h"

namespace pc::linux_host {

struct CommandMachine::Devices {
  HeadlessDisplay display;
  HeadlessKeyboard keyboard;
  SystemClock clock;
  LinuxProcess process;
};

CommandMachine::CommandMachine() : devices_(std::make_unique<Devices>()) {
  ResetPlatform();
  InstallSyslogSink();
  InstallMachine(Machine{&devices_->display, &devices_->keyboard, &devices_->clock, &devices_->process});
}

CommandMachine::~CommandMachine() {
  // The installed machine points into devices_, so an empty one replaces it before that member is
  // destroyed.
  InstallMachine(Machine{});
  RemoveSyslogSink();
}

}  // namespace pc::linux_host
