#include "tape/target_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

constexpr char kTemporaryMark[] = ".tape-";
constexpr std::size_t kTemporaryMarkLength = sizeof kTemporaryMark - 1;
constexpr std::size_t kUniqueLength = 6;  // mkostemp's XXXXXX

// A name TAPE gives its temporary files: ".NAME.tape-" and six letters or digits.
bool IsTemporaryName(const std::string& name) {
  const std::size_t tail = kTemporaryMarkLength + kUniqueLength;
  if (name.size() < 2 + tail || name.front() != '.') return false;
  if (name.compare(name.size() - tail, kTemporaryMarkLength, kTemporaryMark) != 0) return false;
  for (std::size_t i = name.size() - kUniqueLength; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// True when the path names the open file itself.
bool NameRefersTo(const std::string& path, int fd) {
  struct stat named {};
  struct stat opened {};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino;
}

// Deletes the temporary files in the directory that no restore holds: a restore that is running
// holds its own locked until its file has its name.
void DeleteLeftTemporaries(const std::string& directory) {
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    const std::string path = directory + "/" + entry->d_name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Held, only its own restore renames or deletes it; so the name checked under the lock stays.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && NameRefersTo(path, fd)) ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(listing);
}

// How often a temporary file is made again when another restore's clean-up took it between its
// making and its lock.
constexpr int kTemporaryTries = 10;

}  // namespace

int SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int result = ::fsync(fd);
  const int syncErrno = errno;
  ::close(fd);
  errno = syncErrno;
  return result;
}

TargetFile::~TargetFile() { Discard(); }

Fault TargetFile::Begin(const std::string& targetPath) {
  Discard();
  target_ = targetPath;
  const std::string directory = DirectoryOf(targetPath);
  DeleteLeftTemporaries(directory);
  const std::string pattern = directory + "/." + BaseOf(targetPath) + kTemporaryMark + std::string(kUniqueLength, 'X');
  for (int tries = 0; tries < kTemporaryTries; ++tries) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return TargetFault();
    // Waits only while another restore's clean-up holds it, between its lock and its check.
    if (::flock(fd, LOCK_EX) == 0 && NameRefersTo(name.data(), fd)) {
      fd_ = fd;
      temporary_ = name.data();
      return {};
    }
    ::close(fd);
  }
  errno = EEXIST;
  return TargetFault();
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
  // The bytes on the disk before the name: a power cut never leaves the target's name on a file
  // without them.
  if (::ftruncate(fd_, size) != 0 || ::fchmod(fd_, mode & kPermissionBits) != 0 || ::futimens(fd_, times) != 0 ||
      ::fsync(fd_) != 0) {
    return TargetFault();
  }
  // Renamed under the lock, so that no clean-up takes the file first.
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return TargetFault();
  temporary_.clear();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return TargetFault();
  // The new name on the disk before the restore counts as done.
  if (SyncDirectory(DirectoryOf(target_)) != 0) return TargetFault();
  return {};
}

void TargetFile::Discard() {
  // Deleted before the lock goes, so that no clean-up finds it unheld under its name.
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace tape
