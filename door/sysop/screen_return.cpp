#include "door/sysop/screen_return.h"

#include "door/io/door_output.h"
#include "pc/screen/console.h"

namespace reeltrove {

ScreenPlace RememberScreenPlace() {
  return ScreenPlace{pc::console::WhereX(), pc::console::WhereY(), CurrentForeground(), CurrentBackground()};
}

void PutScreensBack(const ScreenCopy& saved, const ScreenPlace& place) {
  DoorSetColor(place.foreground, place.background);
  DoorClearScreen();
  ReplaySavedScreen(saved);
  DoorSetColor(place.foreground, place.background);
  // A space and a backspace: the cell the replay left the cursor on takes the colour put back.
  DoorWrite(" \b");
  DoorGotoXY(place.column, place.row);
}

}  // namespace reeltrove
