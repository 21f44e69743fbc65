#pragma once
// The door's one caller record: who the caller is, how the caller is connected, how long the
// caller may stay, where the drop file lies, and the switches the sysop facilities share.
#include <cstdint>

#include "pc/text/short_text.h"

namespace reeltrove {

using pc::ShortText;

constexpr std::uint16_t kColourVideoSegment = 0xB800;
constexpr std::uint16_t kMonoVideoSegment = 0xB000;

struct CallerRecord {
  ShortText UserName;
  ShortText FirstName;
  ShortText DoorTitle;
  ShortText UserLocation;
  ShortText UserPhone;
  std::uint8_t GraphicsMode = 1;
  std::int16_t SecurityLevel = 0;
  std::int32_t BaudRate = 0;
  std::int16_t MinutesLeft = 60;
  ShortText ConfigLine3;
  ShortText ConfigLine4;
  std::int32_t LockedSpeed = 0;
  ShortText DropFilePath;

  bool StatusLineOn = true;
  bool SysopHelpShown = false;
  std::uint16_t VideoSegment = kColourVideoSegment;
  bool ChatActive = false;

  std::int16_t ComPort = 0;
  std::uint16_t StartHour = 0;
  std::uint16_t StartMinute = 0;
  std::uint16_t StartSecond = 0;
};

extern CallerRecord& CallerInfo;  // the call's (door/door_call.h)

// A caller on the line, not at the local keyboard: the drop file (or the line the door was given)
// named a speed; a local logon has none.
inline bool RemoteCall() { return CallerInfo.BaudRate != 0; }


}  // namespace reeltrove
