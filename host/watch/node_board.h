#pragma once
// What a running program tells the host about its node: the node's name and the details of the
// call on it, for a sysop elsewhere who lists the running nodes or watches one (on Linux, a unix
// socket in the run directory; in tests, nothing). The program never learns who is looking.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pc/keyboard/scan_codes.h"

namespace pc {

// The key that ends a sysop's watch of a node (the programs have no use for it); the call goes on.
constexpr std::string_view kWatchDetachKeyName = "F12";
constexpr std::uint8_t kWatchDetachScanCode = scan::kF12;

// The call on a node as a sysop's list shows it.
struct NodeDetails {
  std::string caller;           // the caller's name, in CP437 as the program has it
  std::int32_t speed = 0;       // 0 for a local call
  std::int32_t minutesLeft = 0;
  std::int32_t minutesOn = 0;
  bool chat = false;
};

// A node number taken for this program alone while it runs, for a program that numbers its node
// itself (no BBS did).
struct NodeClaim {
  std::int32_t number = 0;  // 0 when none was taken
  std::string directory;    // the node's own directory, for its drop file
  std::string problem;      // why none was taken
};

// The host's board of running nodes.
class NodeBoard {
 public:
  virtual ~NodeBoard() = default;
  // Takes the lowest node number from first to last that no other running program holds, given
  // back when this program ends, however it ends.
  virtual NodeClaim ClaimNode(std::int32_t first, std::int32_t last);
  // Puts this program's node on the board under its name ("" names it by its process id);
  // describe is called from the program's own thread whenever the board wants fresh details.
  virtual void Announce(std::string_view name, std::function<NodeDetails()> describe) = 0;
};

// Announces the node on the installed machine's board; nothing when the machine has none.
void AnnounceNode(std::string_view name, std::function<NodeDetails()> describe);
// Claims a node number on the installed machine's board; a machine without one numbers no nodes.
NodeClaim ClaimNode(std::int32_t first, std::int32_t last);

}  // namespace pc
