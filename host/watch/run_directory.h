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

// The run directory's lock, held while a door puts its socket in place or takes it away and while
// a stale socket is removed: a socket that is bound but not yet listening refuses connections as
// a stale one does, and without the lock another door (or a watcher) would take it for stale and
// remove it. Held for the life of the object; a directory that cannot be opened is not locked.
class RunDirectoryLock {
 public:
  explicit RunDirectoryLock(const std::string& path);
  ~RunDirectoryLock();
  RunDirectoryLock(const RunDirectoryLock&) = delete;
  RunDirectoryLock& operator=(const RunDirectoryLock&) = delete;

 private:
  int fd_ = -1;
};

// Where EveryUsersRunDirectories looks, in words.
constexpr char kEveryUsersRunDirectories[] = "/run/user/*/reeltrove, /tmp/reeltrove-*";

}  // namespace pc::linux_host
