#pragma once
// The watcher's end of a door's socket: connecting, the hellos, and the messages that follow.
#include <optional>
#include <string>
#include <vector>

#include "host/watch/watch_protocol.h"

namespace pc::linux_host {

// A door's socket in the run directory, by the node's name.
struct DoorSocket {
  std::string node;
  std::string path;
};
// Every socket in the directory, in the order of their names.
std::vector<DoorSocket> DoorSockets(const std::string& directory);

class DoorConnection {
 public:
  // Connects to a door's socket and says hello for the purpose; afterwards Problem() says why
  // it did not work, and Stale() whether nobody listened there (the socket is then removed).
  DoorConnection(const DoorSocket& door, watch::Purpose purpose);
  ~DoorConnection();
  DoorConnection(const DoorConnection&) = delete;
  DoorConnection& operator=(const DoorConnection&) = delete;

  const std::string& Problem() const { return problem_; }
  bool Stale() const { return stale_; }
  int Descriptor() const { return fd_; }

  // The next message, waiting up to timeoutMs (-1: as long as it takes); nothing when the door
  // has closed the connection, or after the wait.
  std::optional<watch::Message> Receive(int timeoutMs);
  // A message that has come whole already, without waiting or reading.
  std::optional<watch::Message> Buffered() { return reader_.Next(); }
  // Reads what the socket has now; false when the door has closed it.
  bool ReadAvailable();
  bool Send(watch::Type type, std::string_view payload);

 private:
  // Sends this side's hello and reads the door's; Problem() says what went wrong.
  void SayHello(const DoorSocket& door, watch::Purpose purpose);

  int fd_ = -1;
  watch::Reader reader_;
  std::string problem_;
  bool stale_ = false;
};

}  // namespace pc::linux_host
