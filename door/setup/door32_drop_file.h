#pragma once
// DOOR32.SYS, the drop file of today's hosts (BBS type DOOR32): 11 lines, the caller's line given
// as a comm type and a descriptor the host passed (a tty or a connected socket) or a port number.
namespace reeltrove {

// Reads DOOR32.SYS from DropFilePath into CallerInfo, notes the line it hands over and the node
// number, or reports the failure and ends the door. A short file is a failure here.
void ReadDoor32Sys();

}  // namespace reeltrove
