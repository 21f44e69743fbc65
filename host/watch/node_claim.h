#pragma once
// Node numbers handed out in the run directory to doors that answer their callers themselves (no
// BBS numbers them). Node N is claimed by an exclusive lock on .answer/nodeN/lock in the run
// directory: the kernel gives it back when the door's process ends, however it ends (a SIGKILL
// too), so no number stays taken by a door that is gone. The directories live apart from the
// watch sockets (a socket's name never begins with '.'), so that no door of a BBS, whatever its
// node is named, and no answered call stand in each other's way. A door that ends removes its
// node's directory; one that was killed leaves it to the next door that takes the number.
#include <cstdint>
#include <string>

#include "host/watch/node_board.h"

namespace pc::linux_host {

// Where the answered nodes' directories are, inside the run directory.
constexpr char kAnsweredNodesDirectory[] = ".answer";

class NodeNumbers {
 public:
  NodeNumbers() = default;
  ~NodeNumbers() { Release(); }
  NodeNumbers(const NodeNumbers&) = delete;
  NodeNumbers& operator=(const NodeNumbers&) = delete;

  // Takes the lowest number from first to last that no running door holds, with its directory
  // (.answer/nodeN in the run directory, made when missing); a second claim keeps the first.
  NodeClaim Take(std::int32_t first, std::int32_t last);
  // Gives the number back and removes its directory (the program's end gives the number back too).
  void Release();

 private:
  enum class Attempt { kTaken, kHeld, kGone, kFailed };
  // Tries to lock the node's lock file; kGone when the file was removed under the attempt (the
  // door that held it was ending), so the same number may be tried again.
  Attempt TryNode(std::int32_t number, const std::string& directory, NodeClaim& claim);

  NodeClaim claim_;
  int lockFd_ = -1;
};

}  // namespace pc::linux_host
