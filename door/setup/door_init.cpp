#include "door/setup/door_init.h"

#include "door/io/serial_driver.h"
#include "door/setup/caller_info.h"
#include "door/sysop/door_exit.h"
#include "door/sysop/status_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/halt.h"
#include "platform/video.h"

namespace reeltrove {

namespace {

std::vector<std::string> commandLine;

void TakeStartTime() {
  const pc::TimeOfDay now = pc::GetTime();
  CallerInfo.StartHour = now.hour;
  CallerInfo.StartMinute = now.minute;
  CallerInfo.StartSecond = now.second;
}

void SetUpLocalScreen() {
  pc::console::SetCheckSnow(false);
  pc::console::SetTextAttr(pc::console::kNormalAttribute);
  pc::console::Window(1, 1, 80, 25);
  pc::console::ClrScr();
  pc::console::Window(1, 1, 80, 23);
}

}  // namespace

void SetCommandLine(std::vector<std::string> parameters) { commandLine = std::move(parameters); }

const std::vector<std::string>& CommandLine() { return commandLine; }

void DoorInit() {
  pc::AddExitProc(DoorExit);
  if (pc::Video().mode == pc::kMonoTextMode) CallerInfo.VideoSegment = kMonoVideoSegment;
  // Until the configuration and drop files are read, the door starts as a local call with the
  // caller record at its defaults.
  const pc::ShortText& name = CallerInfo.UserName;
  const auto space = name.find(' ');
  CallerInfo.FirstName = space == pc::ShortText::npos ? name : name.substr(0, space);
  ComOpen(CallerInfo.ComPort);
  ComSetup(CallerInfo.LockedSpeed != 0 ? CallerInfo.LockedSpeed : CallerInfo.BaudRate, 8, 0, 1);
  TakeStartTime();
  SetUpLocalScreen();
  DrawStatusLine(true);
}

}  // namespace reeltrove
