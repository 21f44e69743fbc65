/*
 * Hands a node's name and describer to the installed machine's board; without one, does nothing.
 */
#include "platform/watch/node_board.h"

#include "platform/machine/machine.h"

namespace pc {

void AnnounceNode(std::string_view name, std::function<NodeDetails()> describe) {
  if (NodeBoard* board = TheMachine().nodes) board->Announce(name, std::move(describe));
}

}  // namespace pc
