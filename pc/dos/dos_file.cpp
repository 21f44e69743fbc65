#include "pc/dos/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace pc::dos {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A path joined from a directory ("" for the current one) and a name.
std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory == "/") return "/" + name;
  return directory + "/" + name;
}

// The component in capitals, as DOS itself would have written the name.
std::string Capitals(const std::string& component) {
  std::string capitals = component;
  for (char& c : capitals) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return capitals;
}

// The entry of directory whose name equals component without regard to case, or component itself.
// When several differ only in case the choice must not depend on the order the filesystem lists
// them in: the exact spelling, then the one in capitals, then the smallest name byte by byte.
std::string MatchComponent(const std::string& directory, const std::string& component) {
  const std::string exact = Join(directory, component);
  if (component == "." || component == ".." || Exists(exact)) return component;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return component;
  const std::string capitals = Capitals(component);
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (::strcasecmp(name.c_str(), component.c_str()) != 0) continue;
    if (name == capitals) {
      found = name;
      break;
    }
    if (found.empty() || name < found) found = name;
  }
  ::closedir(dir);
  return found.empty() ? component : found;
}

// The reason of the last failure, for LastErrorReason.
thread_local std::string lastErrorReason;

// Notes the host's reason for a failure and returns the DOS error.
int Failed(int dosError, int hostErrno) {
  lastErrorReason = std::strerror(hostErrno);
  return dosError;
}

constexpr char kNotRegularFile[] = "not a regular file";

// How long a network client may keep a name of a file deleted elsewhere (GlusterFS lets go within
// about 2 seconds), and how often it is asked again meanwhile.
constexpr auto kStaleNameWait = std::chrono::seconds(10);
constexpr auto kStaleNamePause = std::chrono::milliseconds(10);

// A file opened by a name that led to one deleted elsewhere: a GlusterFS client may open it only
// when first used, and say so then.
bool WasDeletedElsewhere(int hostErrno) { return hostErrno == ESTALE || hostErrno == ENOENT; }

// open(2), and fstat(2) of what it opened, into info. Tried again when a signal interrupts the
// open, and while the open fails with ESTALE or the fstat says the file was deleted elsewhere: the
// name was looked up in a network client's cache and leads to a file that another machine has
// deleted or replaced since; the client looks the name up again once its cache lets go of it.
int OpenRetrying(const std::string& path, int flags, struct stat* info) {
  const auto giveUp = std::chrono::steady_clock::now() + kStaleNameWait;
  for (;;) {
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd >= 0) {
      if (::fstat(fd, info) == 0) return fd;
      const int statErrno = errno;
      ::close(fd);
      errno = statErrno;
      if (!WasDeletedElsewhere(statErrno)) return -1;
    } else if (errno == EINTR) {
      continue;
    } else if (errno != ESTALE) {
      return -1;
    }
    if (std::chrono::steady_clock::now() > giveUp) return -1;
    std::this_thread::sleep_for(kStaleNamePause);
  }
}

// A directory with the set-group-ID bit is one a group shares: the doors of several accounts (the
// callers over SSH, the telnet callers' bbs) and the night run all append to, take over and write
// back its request queue. A file created in one gets the group's share of the creator's own
// access, whatever the creator's umask, as its group (the directory's) needs it; a file that was
// there before keeps the mode it has.
void ShareWithDirectoryGroup(int fd, const std::string& path, const struct stat& info) {
  if (info.st_uid != ::geteuid()) return;
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat parent {};
  if (::stat(directory.c_str(), &parent) != 0 || (parent.st_mode & S_ISGID) == 0) return;
  const mode_t mode = info.st_mode & 0777;
  const mode_t shared = mode | ((mode & (S_IRUSR | S_IWUSR)) >> 3);
  if (shared != mode) ::fchmod(fd, shared);
}

// A file on a disk of this machine's own: every process that opens it shares its one inode, so the
// size the kernel holds is the file's, and no name can lead to a file deleted elsewhere. Anything
// else (FUSE, NFS, SMB, a kind not named here) may be a client of another machine's files.
bool IsOnLocalDisk(int fd) {
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return false;
  switch (info.f_type) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
}

int RetryingClose(int fd) {
  int result = ::close(fd);
  return result == 0 || errno == EINTR ? 0 : -1;
}

}  // namespace

std::string HostPath(std::string_view dosName) {
  std::string_view rest = dosName;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);
  }
  const bool absolute = !rest.empty() && IsSeparator(rest.front());
  std::vector<std::string> components;
  std::string current;
  for (char c : rest) {
    if (IsSeparator(c)) {
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) components.push_back(current);

  std::string path = absolute ? "/" : "";
  for (const std::string& component : components) {
    path = Join(path, MatchComponent(path, component));
  }
  if (path.empty()) path = ".";
  return path;
}

int ErrorFromErrno(int hostErrno, std::string_view dosName) {
  switch (hostErrno) {
    case ENOENT: {
      const std::string path = HostPath(dosName);
      const std::size_t slash = path.rfind('/');
      if (slash == std::string::npos) return error::kFileNotFound;
      const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
      struct stat info {};
      return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? error::kFileNotFound
                                                                         : error::kPathNotFound;
    }
    case ENOTDIR:
      return error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return error::kTooManyOpenFiles;
    default:
      return error::kAccessDenied;
  }
}

File::~File() { Close(); }

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int File::Open(std::string_view dosName, OpenMode mode) {
  Close();
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::kOpenOrCreate: flags |= O_RDWR | O_CREAT; break;
    case OpenMode::kAppend: flags |= O_RDWR | O_APPEND; break;
    case OpenMode::kAppendOrCreate: flags |= O_RDWR | O_APPEND | O_CREAT; break;
  }
  lastErrorReason.clear();
  const std::string path = HostPath(dosName);
  // A device is not even opened: opening one may act (a tape drive rewinds, a modem line rises).
  struct stat named {};
  const bool existed = ::stat(path.c_str(), &named) == 0;
  if (existed && !S_ISREG(named.st_mode)) {
    lastErrorReason = kNotRegularFile;
    return error::kAccessDenied;
  }
  struct stat info {};
  fd_ = OpenRetrying(path, flags, &info);
  if (fd_ < 0) return Failed(ErrorFromErrno(errno, dosName), errno);
  if (!S_ISREG(info.st_mode)) {
    Close();
    lastErrorReason = kNotRegularFile;
    return error::kAccessDenied;
  }
  if ((flags & O_CREAT) != 0 && !existed) ShareWithDirectoryGroup(fd_, path, info);
  // Only the open itself must not wait; a regular file's reads and writes never do anyway.
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  return error::kNone;
}

int File::OpenFresh(std::string_view dosName, OpenMode mode) {
  const auto giveUp = std::chrono::steady_clock::now() + kStaleNameWait;
  for (;;) {
    const int error = Open(dosName, mode);
    if (error != error::kNone) return error;
    if (FreshSize() >= 0) return error::kNone;
    const int hostErrno = errno;
    Close();
    if (!WasDeletedElsewhere(hostErrno) || std::chrono::steady_clock::now() > giveUp) {
      return Failed(error::kDiskRead, hostErrno);
    }
    std::this_thread::sleep_for(kStaleNamePause);
  }
}

long File::Read(void* buffer, std::size_t size, int* error) {
  if (fd_ < 0) {
    *error = error::kFileNotOpen;
    return -1;
  }
  ssize_t count;
  do {
    count = ::read(fd_, buffer, size);
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    *error = Failed(error::kDiskRead, errno);
    return -1;
  }
  return static_cast<long>(count);
}

int File::Write(const void* data, std::size_t size) {
  if (fd_ < 0) return error::kFileNotOpen;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t count = ::write(fd_, bytes, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      return Failed(error::kDiskWrite, errno);
    }
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
  return error::kNone;
}

int File::Seek(std::int64_t position) {
  if (fd_ < 0) return error::kFileNotOpen;
  return ::lseek(fd_, position, SEEK_SET) < 0 ? Failed(error::kDiskRead, errno) : error::kNone;
}

std::int64_t File::Position() const { return fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_CUR); }

int File::Truncate(std::int64_t size) {
  if (fd_ < 0) return error::kFileNotOpen;
  int result;
  do {
    result = ::ftruncate(fd_, size);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? error::kNone : Failed(error::kDiskWrite, errno);
}

int File::Sync() {
  if (fd_ < 0) return error::kFileNotOpen;
  return ::fsync(fd_) == 0 ? error::kNone : Failed(error::kDiskWrite, errno);
}

int File::SyncData() {
  if (fd_ < 0) return error::kFileNotOpen;
  return ::fdatasync(fd_) == 0 ? error::kNone : Failed(error::kDiskWrite, errno);
}

std::int64_t File::Size() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return -1;
  return info.st_size;
}

bool File::OnLocalDisk() const { return fd_ >= 0 && IsOnLocalDisk(fd_); }

std::int64_t File::FreshSize() {
  if (fd_ < 0) return -1;
  // The sync brings a network client's view of the size up to the servers' and tells a file
  // deleted elsewhere (a file system that cannot sync still answers the size). On a disk of this
  // machine there is no such view to bring up to date, and it would only flush the disk's cache:
  // what others wrote under the lock they synced themselves before they let it go.
  if (!IsOnLocalDisk(fd_) && ::fsync(fd_) != 0 && WasDeletedElsewhere(errno)) return -1;
  struct statx info {};
  if (::statx(fd_, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &info) != 0) return -1;
  return static_cast<std::int64_t>(info.stx_size);
}

int File::Close() {
  if (fd_ < 0) return error::kNone;
  const int result = RetryingClose(fd_);
  fd_ = -1;
  return result == 0 ? error::kNone : Failed(error::kDiskWrite, errno);
}

int DeleteFile(std::string_view dosName) {
  if (::unlink(HostPath(dosName).c_str()) == 0) return error::kNone;
  return Failed(ErrorFromErrno(errno, dosName), errno);
}

int RenameFile(std::string_view fromDosName, std::string_view toDosName) {
  if (::rename(HostPath(fromDosName).c_str(), HostPath(toDosName).c_str()) == 0) return error::kNone;
  return Failed(ErrorFromErrno(errno, fromDosName), errno);
}

int SyncDirectoryOf(std::string_view dosName) {
  const std::string path = HostPath(dosName);
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failed(ErrorFromErrno(errno, dosName), errno);
  const int result = ::fsync(fd);
  const int syncErrno = errno;
  ::close(fd);
  return result == 0 ? error::kNone : Failed(error::kDiskWrite, syncErrno);
}

std::string LastErrorReason() { return lastErrorReason; }

int FailedWith(int dosError, std::string reason) {
  lastErrorReason = std::move(reason);
  return dosError;
}

std::string DescribeError(int dosError) {
  std::string text = "DOS error " + std::to_string(dosError);
  if (!lastErrorReason.empty()) text += ": " + lastErrorReason;
  return text;
}

}  // namespace pc::dos
