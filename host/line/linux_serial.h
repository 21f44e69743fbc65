#pragma once
// The serial hardware of the Linux machine: behind COMn is a tty, found as COMn in the node's
// directory (a symlink to /dev/ttyUSB0, say, or to a pty that socat bridges to TCP), else as COMn
// in the working directory, else /dev/ttyS(n-1). So each node of a multi-node board has its own
// COM1. A port whose tty cannot be opened has nothing plugged in (MissingLine says why). A line the
// door was told of (a tty or socket passed by descriptor, stdin and stdout, a connection to make) is
// placed behind the port before it opens, with the filters the door asked for.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/line/tty_line.h"
#include "pc/serial/serial_hardware.h"

namespace pc::linux_host {

class LinuxSerialHardware : public SerialHardware {
 public:
  // wakeMainLine ends the main line's rest when something was received.
  explicit LinuxSerialHardware(std::function<void()> wakeMainLine) : wakeMainLine_(std::move(wakeMainLine)) {}
  ~LinuxSerialHardware() override { CloseLines(); }

  void ConnectLine(int com, std::string_view nodeDirectory) override;
  bool PlaceLine(int com, CallerLine line, std::string* reason) override;
  void TellLine(const CallerLine& line, std::string_view text) override;
  // Closes every tty (their receive threads end first).
  void CloseLines();

 private:
  std::function<void()> wakeMainLine_;
  // Makes the line the door was told of; nullptr with the reason when it cannot be had.
  std::unique_ptr<UartLine> MakeLine(int com, CallerLine& line, std::string* reason);

  std::array<std::unique_ptr<UartLine>, kComPorts> lines_;
  // The filters for a COM port's tty, found by name when the port opens.
  std::array<HostLine::Filters, kComPorts> comFilters_;
};

}  // namespace pc::linux_host
