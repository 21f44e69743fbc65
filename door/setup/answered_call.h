#pragma once
// A call the door answers itself (--answer), started by the system's super-server with the
// caller's connection and no BBS in front of it. Before the caller's line opens, the door reads its
// answer configuration and takes a node number of its own in the run directory; once the line is
// open, it asks the caller's name on it, writes the node's DOOR32.SYS (comm type 2 with the
// socket it was handed) in the node's directory and reads the call from that file, as from any
// host's.
namespace reeltrove {

// The answer configuration, the node number and the call as far as they are known.
void PrepareAnsweredCall();
// The caller's name, the node's DOOR32.SYS, and the call read from it.
void CompleteAnsweredCall();

}  // namespace reeltrove
