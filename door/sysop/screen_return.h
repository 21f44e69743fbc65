#pragma once
// Where the door was before chat or the DOS shell took the screens, and putting both screens back
// there afterwards.
#include "door/sysop/screen_copy.h"

namespace reeltrove {

// The cursor (within the text window) and the colour at the moment of leaving.
struct ScreenPlace {
  int column = 1;
  int row = 1;
  int foreground = 7;
  int background = 0;
};

ScreenPlace RememberScreenPlace();

// Both screens cleared and rows 1-23 of the copy replayed to them, the status rows redrawn, then
// the colour and (in graphics mode) the cursor put back where they were.
void PutScreensBack(const ScreenCopy& saved, const ScreenPlace& place);

}  // namespace reeltrove
