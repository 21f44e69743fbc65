/*
 * Puts the state the platform's parts share back to its start by calling their resets in turn.
 */
#include "machines/platform_reset.h"

#include "pc/dos/file_lock.h"
#include "pc/keyboard/keyboard.h"
#include "pc/program/halt.h"
#include "pc/program/termination.h"
#include "pc/screen/console.h"
#include "pc/screen/video.h"

namespace pc {

void ResetPlatform() {
  ResetVideo();
  console::Reset();
  ResetKeyboard();
  ResetTermination();
  ResetExitProcs();
  // A waiter set by an earlier program would otherwise stay in force.
  dos::SetLockWaiter(nullptr);
}

}  // namespace pc
