#pragma once
// The name the door's node goes by where a sysop lists the running doors and watches one: the
// node number a drop file gives (DOOR32.SYS), else the one on the command line (--node N), else
// the last component of the drop-file directory (/bbs/node1 gives node1), else none (the host
// names the node by the door's process id).
#include <string>

namespace reeltrove {

// The node number a drop file gives; called by the drop-file reader that has one.
void SetDropFileNodeName(std::string name);
// The node named on the command line.
void SetCommandLineNodeName(std::string name);

// The name in the order above; empty when there is none.
std::string NodeName();

// Names and details of the node given to the host's board of running doors.
void AnnounceDoorNode();

// Both names forgotten.
void ResetNodeName();

}  // namespace reeltrove
