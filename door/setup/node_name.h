#pragma once
// The name the door's node goes by where a sysop lists the running doors and watches one: the
// node number a drop file gives (DOOR32.SYS line 11), else the one on the command line
// (--node N), else the last component of the drop-file directory (/bbs/node1 gives node1), else
// none (the host names the node by the door's process id).
#include <string>

namespace reeltrove {

// The name in the order above; empty when there is none.
std::string NodeName();

// Names and details of the node given to the host's board of running doors.
void AnnounceDoorNode();

}  // namespace reeltrove
