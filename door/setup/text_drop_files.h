#pragma once
// The readers of the five text drop files. Each finds its file in DropFilePath (which ends with a
// backslash), copies its share of the caller's details into CallerInfo and returns, or reports
// its failure and ends the door.
namespace reeltrove {

void ReadDoorSys();   // DOOR.SYS, GAP
void ReadDorinfo();   // DORINFO1.DEF (or the node's DORINFOn.DEF), RBBS-PC
void ReadCallinfo();  // CALLINFO.BBS, Wildcat!
void ReadSfdoors();   // SFDOORS.DAT, Spitfire
void ReadTritel();    // TRITEL.SYS, TriTel

}  // namespace reeltrove
