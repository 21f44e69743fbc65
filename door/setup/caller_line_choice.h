#pragma once
// Which line the caller is on: a transport option of the command line, else what the drop file
// said (DOOR32.SYS hands over a tty or a socket by its descriptor), else the COM port found by
// name as ever. With the telnet filter when --telnet asks for it.
#include <string_view>

#include "pc/serial/caller_line.h"

namespace reeltrove {

// What the drop file said of a descriptor the host passed; called by the DOOR32.SYS reader.
void NoteInheritedLine(pc::CallerLine::Kind kind, int descriptor);

// Puts the caller's line behind the port before it opens, when an option or the drop file named
// one; a transport option makes the call remote (COM1 and a nominal 38400 where the drop file
// gave a local call). Called by DoorInit after the configuration; every failure ends the door.
void ChooseCallerLine();

// The speed of a call on a line whose speed nobody gave: the host's line has none of its own.
constexpr std::int32_t kNominalSpeed = 38400;

// Tells a caller on the network (stdio, a socket, a connect-back) who is waiting for a door that
// cannot start the text, straight on the caller's line; nothing for a serial caller, or once the
// line has been tried for the call (it then is the port's, or could not be had).
void TellWaitingCaller(std::string_view text);

}  // namespace reeltrove
