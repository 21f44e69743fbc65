#pragma once
// Where the caller is, when the door is told rather than finding a COM port by name: a tty it
// inherited, its own stdin and stdout, an inherited connected socket, or a connection it makes to
// the host. Whatever it is, it stands behind the UART of the port the door opens, with the filters
// (telnet, the caller's character set) between the two; the door's code above the UART never
// knows which. A line placed before the port is opened is the one the port gets.
#include <memory>
#include <string>
#include <vector>

#include "pc/serial/line_filter.h"

namespace pc {

struct CallerLine {
  using Filters = std::vector<std::unique_ptr<LineFilter>>;
  enum class Kind {
    kComPort,  // the tty found by name as COMn (the filters still apply)
    kTty,      // an inherited descriptor of an open tty
    kStdio,    // the caller on stdin and stdout
    kSocket,   // an inherited connected socket
    kConnect,  // a connection the door makes to address
  };
  Kind kind = Kind::kComPort;
  int descriptor = -1;  // kTty, kSocket
  std::string address;  // kConnect: HOST:PORT, or PORT alone for the loopback host
  // Between the UART and the line, the door's side first: outgoing bytes pass them in this order,
  // incoming bytes in the reverse. Adding a filter is one push_back.
  Filters filters;
};

// Puts the line behind COMn of the installed machine; false with the reason when it cannot be had
// (a connection refused, say). Without serial hardware there is nothing to place it on: true.
bool PlaceCallerLine(int com, CallerLine line, std::string* reason);

}  // namespace pc
