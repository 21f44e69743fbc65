/*
 * Runs a stream socket, adopted or newly connected, as a HostLine whose reads and writes are
 * single non-blocking calls. Both routes set the socket up, build the line and only then start the
 * thread, which calls this class's ReadSome. A '/' in the address selects a unix socket; either
 * kind of address goes through ConnectTo, which leaves its failure in errno. A finished line owns
 * the descriptor and closes it.
 */
#include "host/line/socket_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc::linux_host {

namespace {

constexpr char kLoopbackHost[] = "127.0.0.1";
// Applies to each address tried, not to the whole call: a name with three silent addresses can
// take about 15 seconds.
constexpr int kConnectTimeoutMs = 5000;

// Small writes (a prompt, an echoed key) go out at once, not held back for an acknowledgement.
void SendAtOnce(int fd) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // not TCP (a unix socket): nothing to do
}

// HOST and PORT of [HOST:]PORT; a HOST in brackets ([::1]) loses them.
void SplitAddress(const std::string& address, std::string* host, std::string* port) {
  // Splitting at the last colon keeps those inside an IPv6 host: "[::1]:23" gives "::1" and "23",
  // while "2323" alone gives the loopback host and port 2323.
  const std::size_t colon = address.rfind(':');
  *host = colon == std::string::npos ? "" : address.substr(0, colon);
  *port = colon == std::string::npos ? address : address.substr(colon + 1);
  if (host->size() >= 2 && host->front() == '[' && host->back() == ']') *host = host->substr(1, host->size() - 2);
  if (host->empty()) *host = kLoopbackHost;
}

// A connected socket to one address, or -1 with errno: the connection is given a few seconds.
int ConnectTo(const addrinfo& address) {
  // Non-blocking from the start, so that connect returns EINPROGRESS and poll can limit the wait.
  const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) return -1;
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return fd;
  if (errno == EINPROGRESS) {
    pollfd wait{fd, POLLOUT, 0};
    int result;
    do {
      result = ::poll(&wait, 1, kConnectTimeoutMs);
    } while (result < 0 && errno == EINTR);
    // Being writable only means the attempt has ended; SO_ERROR tells how. A refused connection
    // has poll return 1 and ECONNREFUSED here, while a result of 0 is the timeout.
    int error = result == 0 ? ETIMEDOUT : 0;
    socklen_t length = sizeof error;
    if (result > 0) ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (result < 0) error = errno;
    if (error == 0) return fd;
    errno = error;
  }
  // close may change errno, which the callers read for their reason.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return -1;
}

// A connection to the unix socket at path, or -1 with the reason.
int ConnectUnixSocket(const std::string& path, std::string* reason) {
  sockaddr_un local{};
  local.sun_family = AF_UNIX;
  // The terminating NUL must fit too: with Linux's 108-byte sun_path, 107 characters is the
  // longest path.
  if (path.size() >= sizeof local.sun_path) {
    *reason = "cannot connect to " + path + ": the path is too long";
    return -1;
  }
  std::memcpy(local.sun_path, path.c_str(), path.size() + 1);
  addrinfo address{};
  address.ai_family = AF_UNIX;
  address.ai_socktype = SOCK_STREAM;
  address.ai_addr = reinterpret_cast<sockaddr*>(&local);
  address.ai_addrlen = sizeof local;
  const int fd = ConnectTo(address);
  if (fd < 0) *reason = "cannot connect to " + path + ": " + std::strerror(errno);
  return fd;
}

}  // namespace

std::unique_ptr<SocketLine> SocketLine::Adopt(int fd, SerialHardware& hardware, int com,
                                              std::function<void()> onReceive, Filters filters, std::string* reason) {
  int type = 0;
  socklen_t length = sizeof type;
  // A tty or pipe makes getsockopt fail and a datagram socket shows another type; on this return
  // fd is still open and the caller's to close.
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    *reason = "descriptor " + std::to_string(fd) + " is not a connected socket";
    return nullptr;
  }
  SendAtOnce(fd);
  auto line = std::unique_ptr<SocketLine>(new SocketLine(fd, hardware, com, std::move(onReceive), std::move(filters)));
  line->StartThread();
  return line;
}

int ConnectSocket(const std::string& address, std::string* reason) {
  if (address.find('/') != std::string::npos) return ConnectUnixSocket(address, reason);
  std::string host, port;
  SplitAddress(address, &host, &port);
  const std::string shown = "cannot connect to " + host + ":" + port + ": ";
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int error = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); error != 0) {
    *reason = shown + ::gai_strerror(error);
    return -1;
  }
  int fd = -1;
  // Kept apart from errno, which freeaddrinfo may change; when no address connects, the last one's
  // error is reported.
  int lastError = ECONNREFUSED;
  for (const addrinfo* each = found; each != nullptr && fd < 0; each = each->ai_next) {
    fd = ConnectTo(*each);
    if (fd < 0) lastError = errno;
  }
  ::freeaddrinfo(found);
  if (fd < 0) *reason = shown + std::strerror(lastError);
  return fd;
}

std::unique_ptr<SocketLine> SocketLine::Connect(const std::string& address, SerialHardware& hardware, int com,
                                                std::function<void()> onReceive, Filters filters,
                                                std::string* reason) {
  const int fd = ConnectSocket(address, reason);
  if (fd < 0) return nullptr;
  SendAtOnce(fd);
  auto line = std::unique_ptr<SocketLine>(new SocketLine(fd, hardware, com, std::move(onReceive), std::move(filters)));
  line->StartThread();
  return line;
}

// The thread must end while this object's ReadSome and WriteSome still exist, and before the
// descriptor's number can be reused for another file.
SocketLine::~SocketLine() {
  Stop();
  ::close(fds_.in);
}

long SocketLine::ReadSome(char* buffer, std::size_t size) { return ::recv(fds_.in, buffer, size, MSG_DONTWAIT); }

// Without MSG_NOSIGNAL, writing after the peer has gone would raise SIGPIPE, which by default ends
// the process; this way the call returns -1 with EPIPE.
long SocketLine::WriteSome(const char* bytes, std::size_t size) {
  return ::send(fds_.out, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace pc::linux_host
