#pragma once
// Node numbers handed out in the run directory to doors that answer their callers themselves (no
// BBS numbers them). Node N is claimed by an exclusive lock on nodeN/lock in the run directory: the
// kernel gives it back when the door's process ends, however it ends (a SIGKILL too), so no number
// stays taken by a door that is gone. The lock file itself stays; it is the lock that counts.
#include <cstdint>

#include "host/watch/node_board.h"

namespace pc::linux_host {

class NodeNumbers {
 public:
  NodeNumbers() = default;
  ~NodeNumbers() { Release(); }
  NodeNumbers(const NodeNumbers&) = delete;
  NodeNumbers& operator=(const NodeNumbers&) = delete;

  // Takes the lowest number from first to last that no running door holds, with its directory
  // (nodeN in the run directory, made when missing); a second claim keeps the first.
  NodeClaim Take(std::int32_t first, std::int32_t last);
  // Gives the number back (the program's end does the same).
  void Release();

 private:
  NodeClaim claim_;
  int lockFd_ = -1;
};

}  // namespace pc::linux_host
