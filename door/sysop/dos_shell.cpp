#include "door/sysop/dos_shell.h"

#include <string>

#include "door/io/door_output.h"
#include "door/door_call.h"
#include "door/sysop/screen_copy.h"
#include "door/sysop/screen_return.h"
#include "pc/clock/clock.h"
#include "pc/dos/current_directory.h"
#include "pc/dos/dos_file.h"
#include "pc/process/process.h"
#include "pc/program/halt.h"
#include "pc/program/handlers.h"
#include "pc/screen/console.h"
#include "pc/screen/pc_colour.h"

namespace reeltrove {

namespace {

namespace console = pc::console;

constexpr int kNoticeColour = pc::colour::kYellow;

// Separate from the chat's copy, so that a shell started during a chat leaves the chat's alone.
ScreenCopy& ShellScreenBuffer = TheCall.shellScreen;

// The local screen the interpreter starts on: the text window blank in light grey, with the way
// back at its top. No colour goes to the caller; the status rows stay as they are.
void ShowShellScreen() {
  console::SetTextAttr(console::kNormalAttribute);
  console::ClrScr();
  console::Write("Type EXIT to return to the door.....\r\n");
  pc::RefreshDisplay();
}

}  // namespace

void DosShell() {
  const ScreenPlace place = RememberScreenPlace();
  SaveScreenArea(1, 1, 80, 25, ShellScreenBuffer);
  DoorSetColor(kNoticeColour, pc::colour::kBlack);
  DoorWriteLn("");
  DoorWriteLn("Your sysop has dropped to DOS.....");

  // The drive is always C on this machine: the directory is all there is to put back.
  const std::string doorDirectory = pc::dos::GetCurrentDirectory();
  ShowShellScreen();

  pc::SwapVectors();
  pc::Exec(pc::CommandInterpreter(), "");
  pc::SwapVectors();

  // The door opens its files by relative name, so it must not go on in another directory.
  const int error = pc::dos::ChangeDirectory(doorDirectory);
  if (error != pc::dos::error::kNone) pc::RunError(error);

  RestoreScreenArea(1, 1, 80, 25, ShellScreenBuffer);
  console::GotoXY(place.column, place.row);
  PutScreensBack(ShellScreenBuffer, place);
}

}  // namespace reeltrove
