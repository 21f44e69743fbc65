#pragma once
// The door's configuration: its command line and its five-line configuration file, then the
// local logon or the drop-file reader that the configured BBS type names.
namespace reeltrove {

// Called only by DoorInit; returns only on success, every failure ends the door.
void ReadDoorConfig();

}  // namespace reeltrove
