#pragma once
// The line behind a UART when the caller is on a connected TCP socket: one the host passed by its
// descriptor (--socket FD, DOOR32.SYS comm type 2), or one the door opens itself to a host that
// listens for it (--connect HOST:PORT, or a unix socket's path). The carrier is there while the peer is; its close, a reset
// or a write error is a hang-up. Closing the line closes the door's descriptor only: a host that
// keeps its own copy keeps the caller.
#include <memory>
#include <string>

#include "host/line/host_line.h"

namespace pc::linux_host {

// A new connection to address ([HOST:]PORT, the loopback host when none is given; or the path of a
// unix socket, which has a '/'), its descriptor not blocking; or -1 with the reason (refused,
// unreachable, no answer within a few seconds).
int ConnectSocket(const std::string& address, std::string* reason);

class SocketLine : public HostLine {
 public:
  // The line on the connected socket fd, or nullptr with the reason.
  static std::unique_ptr<SocketLine> Adopt(int fd, SerialHardware& hardware, int com, std::function<void()> onReceive,
                                           Filters filters, std::string* reason);
  // The line on a new connection to address ([HOST:]PORT, the loopback host when none is given), or
  // nullptr with the reason (refused, unreachable, no answer within a few seconds).
  static std::unique_ptr<SocketLine> Connect(const std::string& address, SerialHardware& hardware, int com,
                                             std::function<void()> onReceive, Filters filters, std::string* reason);
  ~SocketLine() override;

 protected:
  long ReadSome(char* buffer, std::size_t size) override;
  long WriteSome(const char* bytes, std::size_t size) override;

 private:
  SocketLine(int fd, SerialHardware& hardware, int com, std::function<void()> onReceive, Filters filters)
      : HostLine({fd, fd}, hardware, com, std::move(onReceive), std::move(filters)) {}
};

}  // namespace pc::linux_host
