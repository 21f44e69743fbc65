#include "host/line/caller_notice.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <string>

#include "host/line/descriptor_kind.h"
#include "host/line/socket_line.h"
#include "host/line/stdio_line.h"
#include "pc/log/system_log.h"

namespace pc::linux_host {

namespace {

constexpr auto kNoticeTime = std::chrono::seconds(2);
constexpr std::size_t kUnreadChunk = 512;
// How long the line stays up after the notice: a host that takes the caller back clears the screen
// and draws its menu the moment the door ends, which would wipe the line before anyone read it.
constexpr auto kReadingTime = std::chrono::seconds(3);

// SIGPIPE held for this thread while a notice is written to a caller who may have gone, and one it
// raised dropped before it is let through again.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
  }
  ~PipeSignalHeld() {
    sigset_t pending;
    sigpending(&pending);
    const timespec none{};
    if (sigismember(&pending, SIGPIPE) == 1) sigtimedwait(&pipe_, nullptr, &none);
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t saved_{};
};

// Writes text to fd as its room allows, until it is all written or the notice's time is up; true
// when it all went.
bool WriteWithin(int fd, std::string_view text) {
  const PipeSignalHeld held;
  const bool socket = KindOfDescriptor(fd) == DescriptorKind::kSocket;
  const auto deadline = std::chrono::steady_clock::now() + kNoticeTime;
  while (!text.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd room{fd, POLLOUT, 0};
    const int ready = ::poll(&room, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
    const long written = socket ? ::send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                                : ::write(fd, text.data(), text.size());
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Keeps the line up for the reading time after the notice, taking (and dropping) what the caller
// sends meanwhile; a caller who hangs up ends the wait.
void HoldLine(int input) {
  const auto deadline = std::chrono::steady_clock::now() + kReadingTime;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd caller{input, POLLIN, 0};
    const int ready = ::poll(&caller, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    char chunk[kUnreadChunk];
    if (::read(input, chunk, sizeof chunk) <= 0) return;  // the end of the line (EIO: a pty let go)
  }
}

// Takes what the caller sent so far (a telnet client's offers, say): a socket closed with input
// unread resets the connection, and the caller may then lose the notice before reading it.
void DropUnread(int fd) {
  if (KindOfDescriptor(fd) != DescriptorKind::kSocket) return;
  char chunk[kUnreadChunk];
  while (::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT) > 0) {
  }
}

}  // namespace

void TellCaller(const CallerLine& line, std::string_view text) {
  switch (line.kind) {
    case CallerLine::Kind::kStdio:
      DropUnread(0);
      if (WriteWithin(1, text)) HoldLine(0);
      return;
    case CallerLine::Kind::kSocket:
      DropUnread(line.descriptor);
      if (WriteWithin(line.descriptor, text)) HoldLine(line.descriptor);
      return;
    case CallerLine::Kind::kConnect: {
      std::string reason;
      const int fd = ConnectSocket(line.address, &reason);
      if (fd < 0) return;
      DropUnread(fd);
      if (WriteWithin(fd, text)) HoldLine(fd);
      ::shutdown(fd, SHUT_WR);  // the door's own connection: the host reads the notice, then the end
      ::close(fd);
      return;
    }
    case CallerLine::Kind::kTty:
    case CallerLine::Kind::kComPort:
      return;
  }
}

void RefuseCallersCommandLine(bool stdio, int socket, std::string_view refusal, std::string_view notice) {
  CallerLine line;
  if (stdio) {
    line.kind = CallerLine::Kind::kStdio;
  } else if (KindOfDescriptor(socket) == DescriptorKind::kSocket) {
    line.kind = CallerLine::Kind::kSocket;
    line.descriptor = socket;
  }
  const bool toCaller = line.kind != CallerLine::Kind::kComPort;
  if (toCaller) {
    std::string_view logged = refusal;
    while (!logged.empty() && logged.back() == '\n') logged.remove_suffix(1);
    SystemLog(LogPriority::kError, logged);
  }
  const bool stderrIsTheCallers = stdio ? StdioLine::StderrIsTheCallers() : toCaller && StdioLine::StderrIs(socket);
  if (!stderrIsTheCallers) {
    std::fwrite(refusal.data(), 1, refusal.size(), stderr);
    std::fflush(stderr);
  }
  if (toCaller) TellCaller(line, notice);
}

}  // namespace pc::linux_host
