#pragma once
// The local logon: the sysop (or a tester) at the local keyboard gives the caller's name.
namespace reeltrove {

// Announces the local logon and asks for a name until one is typed; only UserName is set. Ends the
// door with exit code 0 when the keyboard can never give a key again (no terminal).
void LocalLogon();

}  // namespace reeltrove
