#include "door/setup/door32_drop_file.h"

#include <string>

#include "door/caller_info.h"
#include "door/setup/caller_line_choice.h"
#include "door/setup/door_options.h"
#include "door/setup/drop_file.h"
#include "door/setup/node_number.h"
#include "door/setup/startup_failure.h"
#include "host/line/descriptor_kind.h"

namespace reeltrove {

namespace {

constexpr TextDropFile kDoor32Sys{"door32.sys", "door32.sys", "DOOR32.SYS", kErrorReadingFrom, "!", 11, true};

// Line 1: how the caller is connected.
constexpr std::int32_t kCommLocal = 0;
constexpr std::int32_t kCommSerial = 1;
constexpr std::int32_t kCommSocket = 2;
// Line 10: 0 is plain ASCII; ANSI, AVATAR, RIP and MaxGraphics callers all get the door's ANSI.
constexpr std::int32_t kEmulationAscii = 0;
constexpr std::int32_t kFirstPort = 1;
constexpr std::int32_t kLastPort = 4;
// Hosts write huge numbers of minutes for "no limit": the status row shows three digits.
constexpr std::int32_t kMostMinutes = 999;

std::string Mark() { return std::string(1, kMessageMark); }

// Minutes left as the field and the status row can hold them.
std::int16_t CappedMinutes(std::int32_t minutes) {
  if (minutes < 0) return 0;
  return static_cast<std::int16_t>(minutes > kMostMinutes ? kMostMinutes : minutes);
}

// Comm type 1: line 2 is a tty the host passed when it is one, else the port number.
void TakeSerialLine(std::int32_t handle) {
  if (pc::KindOfDescriptor(handle) == pc::DescriptorKind::kTty) {
    NoteInheritedLine(pc::CallerLine::Kind::kTty, handle);
    CallerInfo.ComPort = static_cast<std::int16_t>(kFirstPort);
  } else if (handle >= kFirstPort && handle <= kLastPort) {
    CallerInfo.ComPort = static_cast<std::int16_t>(handle);
  } else {
    StartupFailure(Mark() + " ERROR: DOOR32.SYS comm handle " + std::to_string(handle) +
                   " is neither an open tty nor a port from 1 to 4!");
  }
}

// Comm type 2: line 2 is the connected socket the host passed.
void TakeSocketLine(std::int32_t handle) {
  if (pc::KindOfDescriptor(handle) != pc::DescriptorKind::kSocket) {
    StartupFailure(Mark() + " ERROR: DOOR32.SYS socket handle " + std::to_string(handle) +
                   " is not an open socket!");
  }
  NoteInheritedLine(pc::CallerLine::Kind::kSocket, handle);
  CallerInfo.ComPort = static_cast<std::int16_t>(kFirstPort);
}

// The line of lines 1 and 2; a transport option of the command line overrides both.
void TakeCommLine(std::int32_t commType, std::int32_t handle) {
  if (commType != kCommLocal && commType != kCommSerial && commType != kCommSocket) {
    StartupFailure(Mark() + " ERROR: DOOR32.SYS comm type " + std::to_string(commType) + " is not 0, 1 or 2!");
  }
  CallerInfo.ComPort = 0;
  if (TransportNamed()) return;
  if (commType == kCommSerial) TakeSerialLine(handle);
  if (commType == kCommSocket) TakeSocketLine(handle);
}

}  // namespace

void ReadDoor32Sys() {
  CallerRecord& c = CallerInfo;
  TextDropFileReader file(kDoor32Sys);
  std::int32_t commType = 0;
  std::int32_t handle = 0;
  std::int32_t speed = 0;
  pc::ShortText realName;
  pc::ShortText alias;
  std::int32_t minutes = 0;
  std::int32_t emulation = 0;
  std::int32_t node = 0;
  file.Number(commType);
  file.Number(handle);
  file.Number(speed);
  file.Skip(2);  // the BBS's name and version, the caller's record number
  file.Text(realName);
  file.Text(alias);
  file.Number16(c.SecurityLevel);
  file.Number(minutes);
  file.Number(emulation);
  file.Number(node);
  file.Finish();

  c.UserName = realName.empty() ? alias : realName;
  c.MinutesLeft = CappedMinutes(minutes);
  c.GraphicsMode = emulation == kEmulationAscii ? 0 : 1;
  SetNodeNumber(node);
  TakeCommLine(commType, handle);
  const bool remote = c.ComPort != 0 || TransportNamed();
  c.BaudRate = remote ? (speed > 0 ? speed : kNominalSpeed) : 0;
}

}  // namespace reeltrove
