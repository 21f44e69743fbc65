#include "tape/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace tape {

namespace {

// The mode a file made by an ordinary open gets, before the umask.
constexpr mode_t kOrdinaryFileMode = 0666;

// The umask, which can only be read by setting it.
mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

bool WriteAllBytes(int fd, const void* bytes, std::size_t size) {
  const char* next = static_cast<const char*>(bytes);
  std::size_t written = 0;
  while (written < size) {
    const ssize_t count = ::write(fd, next + written, size - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

bool ReplaceWholeFileWith(const std::string& name, const std::function<bool(int fd)>& fill) {
  // Beside the file, so that the rename stays within its file system.
  const std::size_t slash = name.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string pattern = directory + "." + base + "-XXXXXX";
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // On disk before it takes the name, so that a crash never leaves the name on a part-written file.
  const bool written =
      ::fchmod(fd, kOrdinaryFileMode & ~CurrentUmask()) == 0 && fill(fd) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (written && closed && std::rename(temporary.data(), name.c_str()) == 0) return true;
  const int reason = errno;  // what failed, for the caller's message; the clean-up must not change it
  std::remove(temporary.data());
  errno = reason;
  return false;
}

}  // namespace tape
