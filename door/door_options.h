#pragma once
// The door's options: what may stand on its command line before the configuration file's name
// (reeltrove [OPTION]... CONFIG [LOCAL]), or with the drop file's path in its place
// (reeltrove [OPTION]... --drop-file PATH). Each option is one entry of the table in
// door_options.cpp: its name, whether it takes a value (none, one, or an optional one such as
// --watch [NODE], taken from the next word when that word is one), its line of the usage and what
// it sets here. Adding an option is a field below and one entry there.
#include <string>
#include <vector>

#include "host/line_filters/charset_filter.h"

namespace reeltrove {

struct DoorOptionValues {
  bool HelpAsked = false;     // --help
  bool VersionAsked = false;  // --version
  bool Stdio = false;         // --stdio: the caller on stdin and stdout
  int SocketHandle = -1;      // --socket FD: the caller on an inherited connected socket
  std::string ConnectTo;      // --connect [HOST:]PORT: the caller where the door connects to
  bool Telnet = false;        // --telnet: the caller's line speaks telnet
  pc::CallerCharset Charset = pc::CallerCharset::kCp437;  // --charset cp437|utf8|auto
  bool Xterm = false;         // --xterm: the xterm mends at every charset (utf8 has them anyway)
  bool NoShell = false;       // --no-shell: Alt-D does nothing
  std::string Node;           // --node N: the node's name when the drop file gives none
  std::string DropFile;       // --drop-file PATH: the drop file, in place of a configuration file
  bool Answer = false;        // --answer: no BBS; the door numbers its node and asks the caller's name
  bool WhoAsked = false;      // --who: list the running doors
  bool WatchAsked = false;    // --watch [NODE]: watch a running door
  std::string WatchNode;      // its node; empty for the only one running
};

// The options of this run (all off until the command line is taken).
const DoorOptionValues& DoorOptions();
// For tests that set an option without a command line.
DoorOptionValues& ChangeDoorOptions();

// True when an option names where the caller is (--stdio, --socket or --connect).
bool TransportNamed();

// What the command line asks for.
struct CommandLineVerdict {
  enum class Kind { kRunDoor, kShowHelp, kShowVersion, kRefused, kListDoors, kWatchDoor };
  Kind kind = Kind::kRunDoor;
  std::string text;  // the help or version for stdout; the reason and the usage for stderr
  int exitCode = 0;  // when the door does not run
};

// Reads the options into DoorOptions() and leaves the words after them (CONFIG [LOCAL]) as the
// door's command line; with --drop-file there must be none.
CommandLineVerdict TakeCommandLine(const std::vector<std::string>& words);

// The usage: the command line's form and a line per option.
std::string DoorUsage();

// Every option off again.
void ResetDoorOptions();

}  // namespace reeltrove
