/*
 * Finds the run directory from the environment and checks that it is a real directory, of an
 * allowed user and closed to everyone else. OpenRunDirectory makes it first when a door is to
 * serve, then hands what lstat found to ProblemWith; EveryUsersRunDirectories puts each path it
 * gathers through the same check as a watcher. Failures come back as words in the problem field.
 * RunDirectoryLock stands apart: its callers take it themselves, by path.
 */
#include "host/watch/run_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc::linux_host {

namespace {

constexpr mode_t kRunDirectoryMode = 0700;
constexpr mode_t kGroupAndOtherAccess = 077;

// The variable's value; empty when it is not set.
std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// Why the directory found there cannot hold the sockets; empty when it can.
std::string ProblemWith(const std::string& path, const struct stat& found, RunDirectoryUse use) {
  const std::string where = "The run directory " + path;
  if (!S_ISDIR(found.st_mode)) return where + " is not a directory.";
  const uid_t user = ::geteuid();
  // Root may watch in a directory of user 1000, but a door run by root may not serve there.
  if (found.st_uid != user && !(user == 0 && use == RunDirectoryUse::kWatch)) {
    return where + " belongs to user " + std::to_string(found.st_uid) + ", not to user " + std::to_string(user) + ".";
  }
  // Mode 0750 leaves 050 under the mask and is refused; 0700 leaves 0.
  if ((found.st_mode & kGroupAndOtherAccess) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(found.st_mode & 07777));
    return where + " has mode " + mode + ": group and others must have no access (chmod 700 " + path + ").";
  }
  return {};
}

// The run directory at path, for a watch: missing, or its owner and its problem.
RunDirectory WatchedDirectoryAt(const std::string& path) {
  RunDirectory directory;
  directory.path = path;
  struct stat found {};
  // lstat does not follow a link, so a link to a directory fails the S_ISDIR check. Here any
  // failure counts as missing, and the caller drops the path silently.
  if (::lstat(path.c_str(), &found) != 0) {
    directory.missing = true;
    return directory;
  }
  directory.owner = found.st_uid;
  directory.problem = ProblemWith(path, found, RunDirectoryUse::kWatch);
  return directory;
}

// The entries of a directory whose names begin with prefix, each as parent/name + suffix.
std::vector<std::string> PathsUnder(const std::string& parent, const std::string& prefix, const std::string& suffix) {
  std::vector<std::string> paths;
  DIR* listing = ::opendir(parent.c_str());
  if (listing == nullptr) return paths;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    // The path with its suffix may not exist: /run/user/1000 gives /run/user/1000/reeltrove
    // whether or not a door ever made it.
    if (name != "." && name != ".." && name.starts_with(prefix)) paths.push_back(parent + "/" + name + suffix);
  }
  ::closedir(listing);
  return paths;
}

}  // namespace

bool RunDirectoryNamed() { return !FromEnvironment("REELTROVE_RUN_DIR").empty(); }

std::vector<RunDirectory> EveryUsersRunDirectories() {
  std::vector<std::string> paths = PathsUnder("/run/user", "", "/reeltrove");
  for (const std::string& path : PathsUnder("/tmp", "reeltrove-", "")) paths.push_back(path);
  paths.push_back(RunDirectoryPath());
  // The path just added may already be in the /tmp listing; unique drops only neighbours that are
  // equal, so the sort must come first.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  std::vector<RunDirectory> directories;
  for (const std::string& path : paths) {
    RunDirectory directory = WatchedDirectoryAt(path);
    if (!directory.missing) directories.push_back(std::move(directory));
  }
  return directories;
}

std::string RunDirectoryPath() {
  const std::string own = FromEnvironment("REELTROVE_RUN_DIR");
  if (!own.empty()) return own;
  const std::string runtime = FromEnvironment("XDG_RUNTIME_DIR");
  if (!runtime.empty()) return runtime + "/reeltrove";
  return "/tmp/reeltrove-" + std::to_string(::geteuid());
}

RunDirectory OpenRunDirectory(RunDirectoryUse use) {
  RunDirectory directory;
  directory.path = RunDirectoryPath();
  // EEXIST is no failure, since an earlier door may have made the directory; the checks below
  // decide whether it will do.
  if (use == RunDirectoryUse::kServe && ::mkdir(directory.path.c_str(), kRunDirectoryMode) != 0 && errno != EEXIST) {
    directory.problem = "Cannot make the run directory " + directory.path + ": " + std::strerror(errno) + ".";
    return directory;
  }
  struct stat found {};
  if (::lstat(directory.path.c_str(), &found) != 0) {
    // A missing directory sets the problem too, so a watcher must look at missing first to tell it
    // from a real failure.
    directory.missing = errno == ENOENT;
    directory.problem = "Cannot use the run directory " + directory.path + ": " + std::strerror(errno) + ".";
    return directory;
  }
  directory.problem = ProblemWith(directory.path, found, use);
  return directory;
}

RunDirectoryLock::RunDirectoryLock(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0) return;
  // Waits until the lock is free, and again when a signal interrupts the wait; any other error
  // leaves the directory unlocked, unreported.
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

RunDirectoryLock::~RunDirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace pc::linux_host
