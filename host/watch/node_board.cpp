/*
 * Passes node claims and announcements to the machine's node board; without one, an announcement
 * is dropped and a claim gets NoClaim's explanation.
 */
#include "host/watch/node_board.h"

#include "pc/machine/machine.h"

namespace pc {

void AnnounceNode(std::string_view name, std::function<NodeDetails()> describe) {
  if (NodeBoard* board = TheMachine().nodes) board->Announce(name, std::move(describe));
}

namespace {
NodeClaim NoClaim() { return NodeClaim{0, {}, "This machine has no run directory to number nodes in."}; }
}  // namespace

// The range is left unread: this answer is the same for any.
NodeClaim NodeBoard::ClaimNode(std::int32_t, std::int32_t) { return NoClaim(); }

NodeClaim ClaimNode(std::int32_t first, std::int32_t last) {
  if (NodeBoard* board = TheMachine().nodes) return board->ClaimNode(first, last);
  return NoClaim();
}

}  // namespace pc
