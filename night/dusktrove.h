#pragma once
// The night runner as a program: its entry on whatever machine is installed, and its reset.
namespace dusktrove {

// Runs the night run and returns its exit code (0 on every path of its own).
int DuskTroveMain();

// Every global of the night runner back to its start value (a fresh program).
void ResetDuskTrove();

}  // namespace dusktrove
