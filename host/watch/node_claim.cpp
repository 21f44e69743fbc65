#include "host/watch/node_claim.h"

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

// The node's directory, made when missing; why it cannot be used, or "" when it can.
std::string MakeNodeDirectory(const std::string& path) {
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

}  // namespace

NodeClaim NodeNumbers::Take(std::int32_t first, std::int32_t last) {
  if (lockFd_ >= 0) return claim_;
  NodeClaim claim;
  const RunDirectory run = OpenRunDirectory(RunDirectoryUse::kServe);
  if (!run.problem.empty()) {
    claim.problem = run.problem;
    return claim;
  }
  for (std::int64_t candidate = first; candidate <= last; ++candidate) {
    const auto number = static_cast<std::int32_t>(candidate);
    const std::string directory = run.path + "/node" + std::to_string(number);
    claim.problem = MakeNodeDirectory(directory);
    if (!claim.problem.empty()) return claim;
    const std::string lockPath = directory + "/lock";
    // Close-on-exec: a program the door starts (Alt-D's shell) must not hold the node after the door.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
    if (fd < 0) {
      claim.problem = "Cannot open " + lockPath + ": " + std::strerror(errno) + ".";
      return claim;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lockFd_ = fd;
      claim_ = NodeClaim{number, directory, {}};
      return claim_;
    }
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK) {
      claim.problem = "Cannot lock " + lockPath + ": " + std::strerror(error) + ".";
      return claim;
    }
  }
  claim.problem = "Every node from " + std::to_string(first) + " to " + std::to_string(last) + " is taken.";
  return claim;
}

void NodeNumbers::Release() {
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
  claim_ = NodeClaim{};
}

}  // namespace pc::linux_host
