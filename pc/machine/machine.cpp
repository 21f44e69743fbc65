/*
 * Holds the one installed Machine; installing copies device pointers, not devices.
 */
#include "pc/machine/machine.h"

namespace pc {

namespace {
Machine installed;
}

Machine& TheMachine() { return installed; }
void InstallMachine(const Machine& machine) { installed = machine; }

}  // namespace pc
