#pragma once
// A fresh program's platform: what a program left in the PC's and DOS's state, forgotten.
namespace pc {

// Blank screens and a full text window, no pending scan code, no termination request and no exit
// procedures. A machine calls it when it is installed, and each program's own reset calls it.
void ResetPlatform();

}  // namespace pc
