#pragma once
// The menu's catalogue functions: the volume index and catalogues, restore requests, flagged files.
#include "pc/text/short_text.h"

namespace reeltrove {

// The catalogue the look-up searches ("DIR1" to "DIR20"); empty until a volume is chosen, then
// kept for the whole call.
extern pc::ShortText& SelectedVolume;  // the call's (door/door_call.h)

// The index of volumes, then the catalogue of the volume the caller picks, until Q.
void ViewTapeVolumes();
// A volume, a file name, the look-up and, once the caller confirms, a request in "flagfile".
void RestoreFile();
// Every request recorded so far.
void ViewFlaggedFiles();

// No volume chosen yet.

}  // namespace reeltrove
