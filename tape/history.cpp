#include "tape/history.h"

#include "tape/target_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace tape {

namespace {

std::string LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// A field with the characters that would break the line's layout made visible.
std::string Field(const std::string& text) {
  std::string field;
  for (char c : text) field += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
  return field;
}

}  // namespace

int RecordRestore(const RestoreRequest& request, std::int64_t bytes, const std::string& result) {
  const std::string line = LocalTimeNow() + '\t' + std::to_string(request.volume) + '\t' + Field(request.source) +
                           '\t' + Field(request.target) + '\t' + std::to_string(bytes) + '\t' + Field(result) + '\n';
  int fd = ::open(kHistoryLog, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(kHistoryLog, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    // A new file's name is in the directory alone, which the file's flush below need not write.
    if (fd >= 0 && SyncDirectory(".") != 0) {
      const int syncErrno = errno;
      ::close(fd);
      return syncErrno;
    }
  }
  if (fd < 0) return errno;
  // One write to a file opened for appending: lines of restores running side by side never mix.
  ssize_t written;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  // A regular file takes fewer bytes than it was given only when the disk (or a size limit) is full.
  int error = written < 0 ? errno : written < static_cast<ssize_t>(line.size()) ? ENOSPC : 0;
  // On the disk before TAPE says the restore succeeded: after a power cut the file's new size
  // must not come back without the line (a run of NULs instead).
  if (error == 0 && ::fdatasync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace tape
