/*
 * Turns a scan code from the local keyboard into a change to the shared CallerInfo followed by a
 * status redraw, a chat or shell that takes over the screens, or the end of the program.
 */
#include "door/sysop/sysop_keys.h"

#include "door/caller_info.h"
#include "door/door_call.h"
#include "door/io/status_line.h"
#include "door/sysop/chat.h"
#include "door/sysop/dos_shell.h"
#include "pc/keyboard/keyboard.h"
#include "pc/log/system_log.h"
#include "pc/program/halt.h"

namespace reeltrove {

namespace {
constexpr std::int16_t kMinutesPerKey = 5;
}

void RunSysopKey(std::uint8_t scanCode) {
  switch (scanCode) {
    case pc::scan::kAltD:
      if (!DoorOptions().NoShell) DosShell();  // with --no-shell the key does nothing, and says nothing
      break;
    case pc::scan::kF6:
      // The subtraction has no floor here: 3 minutes left become -2.
      CallerInfo.MinutesLeft = static_cast<std::int16_t>(CallerInfo.MinutesLeft - kMinutesPerKey);
      DrawStatusLine(false);
      break;
    case pc::scan::kF7:
      CallerInfo.MinutesLeft = static_cast<std::int16_t>(CallerInfo.MinutesLeft + kMinutesPerKey);
      DrawStatusLine(false);
      break;
    case pc::scan::kF9:
      pc::SystemLog(pc::LogPriority::kInfo, "the sysop ended the call of " + CallerInfo.UserName + " (F9)");
      pc::Halt(0);
    case pc::scan::kHome:
      StatusNoticeSeen();
      // Flipped before the redraw, which picks its layout from this flag.
      CallerInfo.SysopHelpShown = !CallerInfo.SysopHelpShown;
      DrawStatusLine(true);
      break;
    case pc::scan::kF10:
      // Sysop keys also arrive during a chat, and a nested ChatMode would overwrite the single
      // saved screen with the chat's own text.
      if (!CallerInfo.ChatActive) ChatMode();
      break;
    default:
      break;  // unassigned keys are dropped
  }
}

}  // namespace reeltrove
