#pragma once
// The sysop's side of the watch: `reeltrove --who` lists the running doors, `reeltrove --watch`
// shows one door's local screen on this terminal with the door's own curses display and makes
// this terminal that node's local keyboard.
#include <string>

namespace pc::linux_host {

// Lists the running doors on stdout, one line each; exit code 0 (1 when the run directory
// cannot be used).
int RunWho();

// Watches the door on the node ("" for the only one running) until the detach key, the door's
// end or the terminal's; exit code 0, or 1 with the reason on stderr when it cannot watch.
int RunWatch(const std::string& node);

}  // namespace pc::linux_host
