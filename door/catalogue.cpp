#include "door/catalogue.h"

// The catalogue functions return to the menu at once until the catalogues are in.
namespace reeltrove {

void ViewTapeVolumes() {}
void RestoreFile() {}
void ViewFlaggedFiles() {}
void ResetCatalogue() {}

}  // namespace reeltrove
