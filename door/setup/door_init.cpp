#include "door/setup/door_init.h"

#include "door/caller_info.h"
#include "door/door_call.h"
#include "door/io/serial_driver.h"
#include "door/setup/answered_call.h"
#include "door/setup/caller_line_choice.h"
#include "door/setup/door_config.h"
#include "door/setup/door_options.h"
#include "door/setup/node_name.h"
#include "door/setup/startup_failure.h"
#include "door/sysop/door_exit.h"
#include "door/io/status_line.h"
#include "pc/clock/clock.h"
#include "pc/log/log_report.h"
#include "pc/log/system_log.h"
#include "pc/process/process.h"
#include "pc/program/halt.h"
#include "pc/screen/console.h"
#include "pc/screen/video.h"
#include "pc/serial/serial_hardware.h"

namespace reeltrove {

namespace {

// The line format the port is programmed with: 8 data bits, no parity, 1 stop bit.
constexpr std::int16_t kDataBits = 8;
constexpr std::int16_t kNoParity = 0;
constexpr std::int16_t kOneStopBit = 1;
constexpr std::int16_t kFirstPort = 1;
constexpr std::int16_t kLastPort = 4;

std::vector<std::string>& commandLine = TheCall.commandLine;

// The caller's name up to its first space, or all of it.
void TakeFirstName() {
  const pc::ShortText& name = CallerInfo.UserName;
  CallerInfo.FirstName = name.substr(0, name.find(' '));
}

// The time of day the call started, hundredths dropped.
void TakeStartTime() {
  const pc::TimeOfDay now = pc::GetTime();
  CallerInfo.StartHour = now.hour;
  CallerInfo.StartMinute = now.minute;
  CallerInfo.StartSecond = now.second;
}

// Light grey on black, the whole screen clear, output kept to rows 1 to 23.
void SetUpLocalScreen() {
  pc::console::SetCheckSnow(false);
  pc::console::SetTextAttr(pc::console::kNormalAttribute);
  pc::console::Window(1, 1, 80, 25);
  pc::console::ClrScr();
  pc::console::Window(1, 1, 80, 23);
}

// A door run as root hands root to whoever gets the sysop keys (Alt-D starts a shell, unless
// --no-shell turned it off): the sysop is told at start-up, and the status rows say so while the call
// lasts.
void WarnWhenRoot() {
  if (!pc::RunsAsSuperuser()) return;
  constexpr std::string_view kWarning =
      "reeltrove: warning: running as root; whoever has the sysop keys gets a root shell with Alt-D "
      "(run the door as the BBS's own user, or give --no-shell)";
  constexpr std::string_view kWarningWithoutShell =
      "reeltrove: warning: running as root (run the door as the BBS's own user)";
  const std::string_view warning = DoorOptions().NoShell ? kWarningWithoutShell : kWarning;
  pc::ReportToStderr(warning);
  pc::SystemLog(pc::LogPriority::kWarning, warning);
}

// The caller's port opened. A remote call on a port the door does not have, or one with no line
// behind it, would draw the menu to nobody and end at once: it is a start-up failure, said before
// anything is drawn.
void OpenCallerPort() {
  const std::int16_t port = CallerInfo.ComPort;
  const std::string name = "COM" + std::to_string(port);
  const bool remote = RemoteCall();
  if (remote && (port < kFirstPort || port > kLastPort)) {
    StartupFailure(std::string(1, kMessageMark) + " ERROR: the drop file names " + name +
                   ", and the door has COM1 to COM4 only!");
  }
  ComOpen(port);
  if (!remote) return;
  const std::string missing = pc::MissingComLine(port);
  if (!missing.empty()) StartupFailure(std::string(1, kMessageMark) + " ERROR: " + name + ": " + missing + "!");
}

}  // namespace

void SetCommandLine(std::vector<std::string> parameters) { commandLine = std::move(parameters); }

const std::vector<std::string>& CommandLine() { return commandLine; }

void DoorInit() {
  pc::AddExitProc(DoorExit);  // first, so that every way out from here on runs it
  if (pc::Video().mode == pc::kMonoTextMode) CallerInfo.VideoSegment = kMonoVideoSegment;
  WarnWhenRoot();
  const bool answering = DoorOptions().Answer;
  if (answering) {
    PrepareAnsweredCall();
  } else {
    ReadDoorConfig();
  }
  AnnounceDoorNode();
  ChooseCallerLine();
  TakeFirstName();
  OpenCallerPort();
  ComSetup(CallerInfo.LockedSpeed != 0 ? CallerInfo.LockedSpeed : CallerInfo.BaudRate, kDataBits, kNoParity,
           kOneStopBit);
  TakeStartTime();
  SetUpLocalScreen();
  DrawStatusLine(true);
  if (answering) {
    CompleteAnsweredCall();  // on the open line: the caller's name, and the call from the node's DOOR32.SYS
    TakeFirstName();
    DrawStatusLine(true);
  }
}

}  // namespace reeltrove
