#pragma once
// The door's options: what may stand on its command line before the configuration file's name
// (reeltrove [OPTION]... CONFIG [LOCAL]), or with the drop file's path in its place
// (reeltrove [OPTION]... --drop-file PATH). Each option is one entry of the table in
// door_options.cpp: its name, whether it takes a value (none, one, or an optional one such as
// --watch [NODE], taken from the next word when that word is one), its line of the usage and what
// it sets here. Adding an option is a field below and one entry there.
#include <string>
#include <vector>

#include "door/door_call.h"

namespace reeltrove {

// What the command line asks for.
struct CommandLineVerdict {
  enum class Kind { kRunDoor, kShowHelp, kShowVersion, kRefused, kListDoors, kWatchDoor, kCheck };
  Kind kind = Kind::kRunDoor;
  std::string text;  // the help or version for stdout; the reason and the usage for stderr
  int exitCode = 0;  // when the door does not run
  // A refused command line's caller, who is told (not shown the usage): on stdio, or on a socket.
  bool callerOnStdio = false;
  int callerSocket = -1;
};

// Reads the options into DoorOptions() and leaves the words after them (CONFIG [LOCAL]) as the
// door's command line; with --drop-file there must be none. A refusal notes where the words put
// the caller (--stdio, --socket FD).
CommandLineVerdict TakeCommandLine(const std::vector<std::string>& words);

// The usage: the command line's form and a line per option.
std::string DoorUsage();

}  // namespace reeltrove
