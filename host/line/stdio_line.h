#pragma once
// The line behind a UART when the host puts the caller on the door's stdin and stdout (--stdio): a
// pty or pipes, with telnet done by the host. A tty there is put in raw mode for the call, and both
// descriptors stop blocking; both are put back as they were at the end. End of input, EIO or a
// write error is a hang-up.
#include <termios.h>

#include <memory>
#include <optional>
#include <string>

#include "host/line/host_line.h"

namespace pc::linux_host {

class StdioLine : public HostLine {
 public:
  // The line on descriptors 0 and 1, or nullptr with the reason.
  static std::unique_ptr<StdioLine> Open(SerialHardware& hardware, int com, std::function<void()> onReceive,
                                         Filters filters, std::string* reason);
  ~StdioLine() override;

  // True when stderr leads to the caller too (the same tty, pipe or file as stdin or stdout): what
  // the door reports for the sysop must then not go there.
  static bool StderrIsTheCallers();
  // True when stderr leads where fd does (a caller's socket on stderr too, as inetd hands it over).
  static bool StderrIs(int fd);

 private:
  StdioLine(SerialHardware& hardware, int com, std::function<void()> onReceive, Filters filters)
      : HostLine({0, 1}, hardware, com, std::move(onReceive), std::move(filters)) {}

  // Descriptor fd as the call needs it: raw when a tty, not blocking; what it was is kept.
  bool Prepare(int fd, std::string* reason);
  void PutBack(int fd);

  struct Saved {
    int flags = -1;
    std::optional<termios> settings;
  };
  Saved saved_[2];
};

}  // namespace pc::linux_host
