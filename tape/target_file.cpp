/*
 * Begin, then WriteAt calls in any order, then Commit produce one file, with fd_ and temporary_
 * carrying the work between them. Discard reads those two fields to tell what is still to be
 * closed or unlinked. The destructor runs it, so a restore that fails or is given up needs no
 * cleanup by the caller.
 */
#include "tape/target_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tape {

namespace {

// The permission bits restored; set-user-ID, set-group-ID and sticky bits are not.
constexpr mode_t kPermissionBits = 0777;

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The target's fault, with the system's reason.
Fault TargetFault() { return Fault::Target(std::strerror(errno)); }

}  // namespace

TargetFile::~TargetFile() { Discard(); }

Fault TargetFile::Begin(const std::string& targetPath) {
  Discard();
  target_ = targetPath;
  // In the target's own directory, so that the rename stays within one file system: "out/a.txt"
  // gives "out/.a.txt.tape-" plus six characters that mkostemp fills in.
  std::string pattern = DirectoryOf(targetPath) + "/." + BaseOf(targetPath) + ".tape-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return TargetFault();
  temporary_ = name.data();
  return {};
}

Fault TargetFile::WriteAt(const void* data, std::size_t size, std::int64_t offset) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t count = ::pwrite(fd_, bytes, size, offset);
    if (count < 0) {
      if (errno == EINTR) continue;
      return TargetFault();
    }
    bytes += count;
    size -= static_cast<std::size_t>(count);
    offset += count;
  }
  return {};
}

Fault TargetFile::Commit(std::int64_t size, mode_t mode, const timespec& modified) {
  const timespec times[2] = {modified, modified};
  // The time is set after ftruncate, which can change it, and fsync comes before the rename so
  // that the data is on disk before the target's name leads to it.
  if (::ftruncate(fd_, size) != 0 || ::fchmod(fd_, mode & kPermissionBits) != 0 || ::futimens(fd_, times) != 0 ||
      ::fsync(fd_) != 0) {
    return TargetFault();
  }
  // Given up before close, so that Discard cannot close the same number again if close reports an
  // error.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return TargetFault();
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return TargetFault();
  temporary_.clear();
  return {};
}

void TargetFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace tape
