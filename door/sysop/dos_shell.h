#pragma once
// The sysop's drop to the command interpreter: the caller is told, the local screen is handed to
// the interpreter, and afterwards both screens and the door's own directory come back.
namespace reeltrove {

// Runs the command interpreter named by COMSPEC with an empty command line and waits for it; an
// interpreter that will not start returns at once. If the door's directory cannot be entered
// again afterwards, the door ends with the DOS error as its exit code.
void DosShell();

}  // namespace reeltrove
