#pragma once
// The run directory, where every running door keeps the unix socket a sysop watches it through.
// It is found and made as tmux finds and makes its own: $REELTROVE_RUN_DIR, else
// $XDG_RUNTIME_DIR/reeltrove, else /tmp/reeltrove-UID; made with mode 0700, and used only when it
// is a directory (not a link to one) of the user's own with no access for group or others.
#include <string>
#include <vector>

namespace pc::linux_host {

struct RunDirectory {
  std::string path;
  std::string problem;  // why it cannot be used; empty when it can
  bool missing = false;  // it does not exist (and was not to be made)
  unsigned owner = 0;    // the user it belongs to, once found
};

// Where the run directory is, from the environment.
std::string RunDirectoryPath();

// What the run directory is wanted for: a door serving its screen makes it when it is missing and
// uses only its own user's; a watcher makes nothing, and root may watch another user's doors.
enum class RunDirectoryUse { kServe, kWatch };

RunDirectory OpenRunDirectory(RunDirectoryUse use);

// True when $REELTROVE_RUN_DIR names the run directory.
bool RunDirectoryNamed();

// For root, every user's run directory where that user's doors make it unnamed (their runtime
// directory's reeltrove, /tmp/reeltrove-UID), root's own too: each that exists, sorted by path,
// with the problem of one that cannot be watched.
std::vector<RunDirectory> EveryUsersRunDirectories();

// Where EveryUsersRunDirectories looks, in words.
constexpr char kEveryUsersRunDirectories[] = "/run/user/*/reeltrove, /tmp/reeltrove-*";

}  // namespace pc::linux_host
