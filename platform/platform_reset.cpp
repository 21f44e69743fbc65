/*
 * Puts video, console, keyboard, termination and exit procedures back to their start state, in
 * that order.
 */
#include "platform/platform_reset.h"

#include "platform/console.h"
#include "platform/halt.h"
#include "platform/keyboard.h"
#include "platform/termination.h"
#include "platform/video.h"

namespace pc {

void ResetPlatform() {
  ResetVideo();
  console::Reset();
  ResetKeyboard();
  ResetTermination();
  ResetExitProcs();
}

}  // namespace pc
