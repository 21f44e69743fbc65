#pragma once
// The door's configuration: its command line and its five-line configuration file (or the drop
// file's path alone, with --drop-file), then the local logon or the drop-file reader that the BBS
// type names.
#include <optional>
#include <string_view>

namespace reeltrove {

// Called only by DoorInit; returns only on success, every failure ends the door.
void ReadDoorConfig();

// The BBS type a drop file's name gives, in any letter case (door32.sys gives DOOR32, DORINFO2.DEF
// RBBS), or nothing for a name that no BBS type reads.
std::optional<std::string_view> BbsTypeOfDropFile(std::string_view fileName);

// The drop file's name (a DOS wildcard for RBBS's DORINFO*.DEF) of a BBS type, in any letter case,
// or nothing for a type the door does not know.
std::optional<std::string_view> DropFileNamesOf(std::string_view bbsType);

}  // namespace reeltrove
