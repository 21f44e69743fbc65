/*
 * Takes over descriptors 0 and 1 for a call and gives them back afterwards. Open prepares stdin,
 * then stdout, and starts the thread only when both are ready; the destructor stops the line
 * before it restores them. The two sides share saved_, where flags of -1 or absent settings tell
 * PutBack what to leave alone.
 */
#include "host/line/stdio_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc::linux_host {

namespace {

constexpr int kStdin = 0;
constexpr int kStdout = 1;
constexpr int kStderr = 2;

// True when two descriptors lead to the same tty, pipe or file.
bool SameFile(int a, int b) {
  struct stat first {}, second {};
  if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) return false;
  // Two device nodes with different inodes can name one terminal, so character devices are
  // compared by device number.
  if (S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode)) return first.st_rdev == second.st_rdev;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int RetryingTcsetattr(int fd, const termios& settings) {
  int result;
  do {
    result = ::tcsetattr(fd, TCSANOW, &settings);
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace

bool StdioLine::StderrIsTheCallers() { return SameFile(kStderr, kStdin) || SameFile(kStderr, kStdout); }

bool StdioLine::StderrIs(int fd) { return fd >= 0 && SameFile(kStderr, fd); }

std::unique_ptr<StdioLine> StdioLine::Open(SerialHardware& hardware, int com, std::function<void()> onReceive,
                                           Filters filters, std::string* reason) {
  auto line = std::unique_ptr<StdioLine>(new StdioLine(hardware, com, std::move(onReceive), std::move(filters)));
  // When stdout fails, returning destroys the line, and its destructor puts back the stdin already
  // changed.
  if (!line->Prepare(kStdin, reason) || !line->Prepare(kStdout, reason)) return nullptr;
  line->StartThread();
  return line;
}

bool StdioLine::Prepare(int fd, std::string* reason) {
  Saved& saved = saved_[fd];
  saved.flags = ::fcntl(fd, F_GETFL);
  if (saved.flags < 0) {
    *reason = std::string(fd == kStdin ? "stdin" : "stdout") + ": " + std::strerror(errno);
    return false;
  }
  // A tty both ways (a pty the host made) is put in raw mode once, through stdin.
  termios settings{};
  const bool doneThroughStdin = fd == kStdout && saved_[kStdin].settings && SameFile(kStdin, kStdout);
  if (!doneThroughStdin && ::tcgetattr(fd, &settings) == 0) {
    saved.settings = settings;
    ::cfmakeraw(&settings);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    RetryingTcsetattr(fd, settings);
  }
  ::fcntl(fd, F_SETFL, saved.flags | O_NONBLOCK);
  return true;
}

void StdioLine::PutBack(int fd) {
  const Saved& saved = saved_[fd];
  if (saved.settings) RetryingTcsetattr(fd, *saved.settings);
  if (saved.flags >= 0) ::fcntl(fd, F_SETFL, saved.flags);
}

StdioLine::~StdioLine() {
  Stop();
  // Stdout goes first because both descriptors may share one open file description: its flags were
  // then saved after stdin's Prepare had set O_NONBLOCK, and only stdin's, restored last, are the
  // original ones.
  PutBack(kStdout);
  PutBack(kStdin);
}

}  // namespace pc::linux_host
