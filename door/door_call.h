#pragma once
// Everything the door keeps for the one call it serves, in one place. Each part of the door keeps
// its state for a call here rather than in statics of its own, and ResetCall() builds all of it
// afresh as a whole: a test's or a fuzz run's next call starts from nothing the last one left,
// and a piece of state added here cannot be left out of that.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "door/caller_info.h"
#include "door/door_option_values.h"
#include "door/serial_driver_state.h"
#include "pc/screen/video.h"
#include "pc/serial/caller_line.h"
#include "pc/text/short_text.h"

namespace reeltrove {

struct DoorCall {
  CallerRecord callerInfo;                // who is on the line (CallerInfo)
  DoorOptionValues options;               // the command line's options
  std::vector<std::string> commandLine;   // the words after them: CONFIG [LOCAL]
  std::int32_t nodeNumber = 0;            // the node the drop file or the claim named
  SerialDriverState serialDriver;         // the port, its receive ring and flow control
  bool keysFromTerminal = false;          // the caller's keys come from a terminal of today

  // Where the caller's line was said to be, and whether the door has tried to place it.
  pc::CallerLine::Kind notedLineKind = pc::CallerLine::Kind::kComPort;
  int notedLineDescriptor = -1;
  bool lineTried = false;

  // The local ANSI interpreter: an escape sequence not yet complete, the cursor it saved.
  pc::ShortText ansiPending;
  std::uint16_t savedCursorRow = 1;
  std::uint16_t savedCursorCol = 1;

  // The status rows: the cursor's shape before they hid it (unread until then), the notice shown.
  static constexpr std::uint16_t kCursorShapeUnread = 0xFFFF;
  std::uint16_t savedCursorShape = kCursorShapeUnread;
  std::string statusNotice;

  pc::ShortText selectedVolume;  // the catalogue the caller chose

  // A wait for the queue's lock: when it began (BIOS ticks), and whether both sides were told.
  std::uint16_t lockWaitStart = 0;
  bool lockWaitTold = false;

  // The screens saved under the chat and the DOS shell.
  std::array<std::uint8_t, pc::kVideoBytes> chatScreen{};
  std::array<std::uint8_t, pc::kVideoBytes> shellScreen{};
};

// The call the door serves.
extern DoorCall TheCall;

// The call made afresh, every part of it.
void ResetCall();

// The options of this run (all off until the command line is taken).
inline const DoorOptionValues& DoorOptions() { return TheCall.options; }
// For tests that set an option without a command line.
inline DoorOptionValues& ChangeDoorOptions() { return TheCall.options; }

// True when an option names where the caller is (--stdio, --socket or --connect).
inline bool TransportNamed() {
  const DoorOptionValues& o = TheCall.options;
  return o.Stdio || o.SocketHandle >= 0 || !o.ConnectTo.empty();
}

// Every option off again.
inline void ResetDoorOptions() { TheCall.options = DoorOptionValues{}; }

}  // namespace reeltrove
