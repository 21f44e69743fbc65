#pragma once
// What the door's options say for this run, as the command line set them (door/setup/door_options.h
// reads it; door/door_call.h keeps them for the call): every part of the door may ask, and none of
// them needs the parser to.
#include <string>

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
  bool NoOutcomes = false;    // --no-outcomes (or NO on the configuration's line 6): callers are not told
  bool CheckAsked = false;    // --check: the set-up is checked, no call is taken
  std::string Node;           // --node N: the node's name when the drop file gives none
  std::string DropFile;       // --drop-file PATH: the drop file, in place of a configuration file
  bool Answer = false;        // --answer: no BBS; the door numbers its node and asks the caller's name
  bool WhoAsked = false;      // --who: list the running doors
  bool WatchAsked = false;    // --watch [NODE]: watch a running door
  std::string WatchNode;      // its node; empty for the only one running
};

}  // namespace reeltrove
