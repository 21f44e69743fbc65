#include "host/watch/node_claim.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/watch/run_directory.h"

namespace pc::linux_host {

namespace {

constexpr mode_t kNodeDirectoryMode = 0700;
constexpr mode_t kLockFileMode = 0600;
constexpr char kLockFileName[] = "lock";
// How often one number is tried again after its directory went away under the attempt.
constexpr int kMostTriesOfANumber = 8;

// The directory, made when missing; why it cannot be used, or "" when it can.
std::string MakeOwnDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), kNodeDirectoryMode) != 0 && errno != EEXIST) {
    return "Cannot make the node directory " + path + ": " + std::strerror(errno) + ".";
  }
  struct stat found {};
  if (::lstat(path.c_str(), &found) != 0) return "Cannot use the node directory " + path + ": " + std::strerror(errno) + ".";
  if (!S_ISDIR(found.st_mode) || found.st_uid != ::geteuid()) {
    return "The node directory " + path + " is not a directory of this user's own.";
  }
  return {};
}

// Removes what the node's call left in its directory (its DOOR32.SYS), the lock file last.
void EmptyNodeDirectory(const std::string& directory) {
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name != kLockFileName) ::unlink((directory + "/" + name).c_str());
  }
  ::closedir(listing);
  ::unlink((directory + "/" + kLockFileName).c_str());
}

}  // namespace

NodeClaim NodeNumbers::Take(std::int32_t first, std::int32_t last) {
  if (lockFd_ >= 0) return claim_;
  NodeClaim claim;
  const RunDirectory run = OpenRunDirectory(RunDirectoryUse::kServe);
  if (!run.problem.empty()) {
    claim.problem = run.problem;
    return claim;
  }
  const std::string nodes = run.path + "/" + kAnsweredNodesDirectory;
  claim.problem = MakeOwnDirectory(nodes);
  if (!claim.problem.empty()) return claim;
  for (std::int64_t candidate = first; candidate <= last; ++candidate) {
    const auto number = static_cast<std::int32_t>(candidate);
    const std::string directory = nodes + "/node" + std::to_string(number);
    Attempt attempt = Attempt::kGone;
    for (int tries = 0; attempt == Attempt::kGone && tries < kMostTriesOfANumber; ++tries) {
      attempt = TryNode(number, directory, claim);
    }
    if (attempt == Attempt::kTaken) return claim_;
    if (attempt == Attempt::kFailed) return claim;
  }
  claim.problem = "Every node from " + std::to_string(first) + " to " + std::to_string(last) + " is taken.";
  return claim;
}

NodeNumbers::Attempt NodeNumbers::TryNode(std::int32_t number, const std::string& directory, NodeClaim& claim) {
  claim.problem = MakeOwnDirectory(directory);
  if (!claim.problem.empty()) return Attempt::kFailed;
  const std::string lockPath = directory + "/" + kLockFileName;
  // Close-on-exec: a program the door starts (Alt-D's shell) must not hold the node after the door.
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
  if (fd < 0) {
    if (errno == ENOENT) return Attempt::kGone;  // the directory was removed after it was made
    claim.problem = "Cannot open " + lockPath + ": " + std::strerror(errno) + ".";
    return Attempt::kFailed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return Attempt::kHeld;
    claim.problem = "Cannot lock " + lockPath + ": " + std::strerror(error) + ".";
    return Attempt::kFailed;
  }
  // The lock counts only on the file the name still gives: a door that ended removed its lock
  // file after this one opened it, and another may have made and locked a new one since.
  struct stat locked {};
  struct stat named {};
  if (::fstat(fd, &locked) != 0 || ::lstat(lockPath.c_str(), &named) != 0 || locked.st_ino != named.st_ino ||
      locked.st_dev != named.st_dev) {
    ::close(fd);
    return Attempt::kGone;
  }
  lockFd_ = fd;
  claim_ = NodeClaim{number, directory, {}};
  claim.problem.clear();
  return Attempt::kTaken;
}

void NodeNumbers::Release() {
  if (lockFd_ >= 0) {
    // Emptied while the lock is still held, so that nothing of this call is left to the next one.
    EmptyNodeDirectory(claim_.directory);
    ::close(lockFd_);
    ::rmdir(claim_.directory.c_str());  // fails, harmlessly, once the next door has made its lock there
  }
  lockFd_ = -1;
  claim_ = NodeClaim{};
}

}  // namespace pc::linux_host
