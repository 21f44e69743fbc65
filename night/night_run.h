#pragma once
// The night run: every request of the queue restored with TAPE, one at a time, and logged.
namespace dusktrove {

// Carries out the run from the log set-up to the closing colours.
void NightRun();

}  // namespace dusktrove
