#pragma once
// The menu's catalogue functions: the volume index and catalogues, restore requests, flagged files.

namespace reeltrove {

void ViewTapeVolumes();
void RestoreFile();
void ViewFlaggedFiles();

// No volume chosen yet.
void ResetCatalogue();

}  // namespace reeltrove
