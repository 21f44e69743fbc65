#pragma once
// The serial hardware of the Linux machine: behind COMn is a tty, found as COMn in the node's
// directory (a symlink to /dev/ttyUSB0, say, or to a pty that socat bridges to TCP), else as COMn
// in the working directory, else /dev/ttyS(n-1). So each node of a multi-node board has its own
// COM1. A port whose tty cannot be opened has nothing plugged in: no carrier.
#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/linux/tty_line.h"
#include "platform/serial_hardware.h"

namespace pc::linux_host {

class LinuxSerialHardware : public SerialHardware {
 public:
  // wakeMainLine ends the main line's rest when something was received.
  explicit LinuxSerialHardware(std::function<void()> wakeMainLine) : wakeMainLine_(std::move(wakeMainLine)) {}
  ~LinuxSerialHardware() override { CloseLines(); }

  void ConnectLine(int com, std::string_view nodeDirectory) override;
  // The filter each line opened from now on gets between its UART and its tty (none by default).
  void SetLineFilterMaker(std::function<std::unique_ptr<LineFilter>()> maker) { filterMaker_ = std::move(maker); }
  // Closes every tty (their receive threads end first).
  void CloseLines();

 private:
  std::function<void()> wakeMainLine_;
  std::function<std::unique_ptr<LineFilter>()> filterMaker_;
  std::array<std::unique_ptr<TtyLine>, kComPorts> lines_;
};

}  // namespace pc::linux_host
