#include "platform/machine/platform_reset.h"

#include "platform/screen/console.h"
#include "platform/program/halt.h"
#include "platform/keyboard/keyboard.h"
#include "platform/program/termination.h"
#include "platform/screen/video.h"

namespace pc {

void ResetPlatform() {
  ResetVideo();
  console::Reset();
  ResetKeyboard();
  ResetTermination();
  ResetExitProcs();
}

}  // namespace pc
