/*
 * Picks the directory that holds the sockets, makes it when serving, and checks that it is private
 * to its user. The path comes from the environment or the effective user id, and what lies there
 * is then judged by type, owner and mode. The outcome travels in the returned RunDirectory, whose
 * problem text is empty only when the directory passed.
 */
#include "platform/watch/run_directory.h"

#include <sys/stat.h>
#include <unistd.h>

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
  // Root may watch another user's directory, but to serve even root must own it.
  if (found.st_uid != user && !(user == 0 && use == RunDirectoryUse::kWatch)) {
    return where + " belongs to user " + std::to_string(found.st_uid) + ", not to user " + std::to_string(user) + ".";
  }
  // Mode 0750 leaves 050 under the mask, so it is refused.
  if ((found.st_mode & kGroupAndOtherAccess) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(found.st_mode & 07777));
    return where + " has mode " + mode + ": group and others must have no access (chmod 700 " + path + ").";
  }
  return {};
}

}  // namespace

// An empty variable counts as unset, so the next choice is tried.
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
  // A directory that already exists is no failure here; the checks below decide on it.
  if (use == RunDirectoryUse::kServe && ::mkdir(directory.path.c_str(), kRunDirectoryMode) != 0 && errno != EEXIST) {
    directory.problem = "Cannot make the run directory " + directory.path + ": " + std::strerror(errno) + ".";
    return directory;
  }
  struct stat found {};
  // lstat does not follow a symbolic link, so a link is refused as not a directory.
  if (::lstat(directory.path.c_str(), &found) != 0) {
    directory.missing = errno == ENOENT;
    directory.problem = "Cannot use the run directory " + directory.path + ": " + std::strerror(errno) + ".";
    return directory;
  }
  directory.problem = ProblemWith(directory.path, found, use);
  return directory;
}

}  // namespace pc::linux_host
