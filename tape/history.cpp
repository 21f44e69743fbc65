#include "tape/history.h"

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
  const int fd = ::open(kHistoryLog, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  // One write to a file opened for appending: lines of restores running side by side never mix.
  ssize_t written;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  // A regular file takes fewer bytes than it was given only when the disk (or a size limit) is full.
  int error = written < 0 ? errno : written < static_cast<ssize_t>(line.size()) ? ENOSPC : 0;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace tape
