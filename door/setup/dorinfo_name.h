#pragma once
// Which RBBS drop file a node reads. Hosts name it after the node (DORINFO2.DEF on node 2); boards of
// old give every node DORINFO1.DEF in a directory of its own.
#include <string>

namespace reeltrove {

// In this order: the name --drop-file gives; DORINFO<n>.DEF of the node --node names, when it is
// in DropFilePath; DORINFO1.DEF when it is; with no node named, the one DORINFO?.DEF there. When
// none is, the node's own (DORINFO<n>.DEF, or DORINFO1.DEF with no node named), for the message
// that it was not found. In capitals, as the messages show it; the file is found in any case.
std::string DorinfoFileName();

}  // namespace reeltrove
