/*
 * Finds the sockets in a run directory and holds a watcher's stream connection to one of them. The
 * constructor connects and exchanges hellos, leaving what went wrong in problem_, so Problem()
 * must be empty before further messages are exchanged. Incoming bytes pass from ReadAvailable into
 * reader_, which Receive and Buffered empty a message at a time; outgoing ones are encoded and
 * written whole by Send. A socket that refuses the connection is tried again under the directory's
 * lock and removed if it still refuses.
 */
#include "host/watch/door_connection.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/watch/run_directory.h"

namespace pc::linux_host {

namespace {

constexpr int kHelloWaitMs = 3000;
constexpr std::size_t kReadChunk = 65536;

// Removes the socket a killed door left, looked at again under the run directory's lock: a door
// that is starting refuses connections until it listens, and holds the lock until then.
void RemoveIfStale(const std::string& path, const sockaddr_un& address) {
  const RunDirectoryLock lock(path.substr(0, path.rfind('/')));
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) return;
  // Only a refusal counts: a listener with a full queue gives EAGAIN on this non-blocking socket,
  // and its socket file stays.
  const bool refused = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
                       errno == ECONNREFUSED;
  ::close(probe);
  struct stat found {};
  // lstat looks at the name itself, so a symbolic link or an ordinary file found there is left
  // alone.
  if (refused && ::lstat(path.c_str(), &found) == 0 && S_ISSOCK(found.st_mode)) ::unlink(path.c_str());
}

}  // namespace

std::vector<DoorSocket> DoorSockets(const std::string& directory) {
  std::vector<DoorSocket> sockets;
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return sockets;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string path = directory + "/" + entry->d_name;
    struct stat found {};
    if (::lstat(path.c_str(), &found) == 0 && S_ISSOCK(found.st_mode)) sockets.push_back({entry->d_name, path});
  }
  ::closedir(listing);
  std::sort(sockets.begin(), sockets.end(), [](const DoorSocket& a, const DoorSocket& b) { return a.node < b.node; });
  return sockets;
}

DoorConnection::DoorConnection(const DoorSocket& door, watch::Purpose purpose) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its closing NUL: in Linux's 108-byte sun_path, 107 characters fit and
  // 108 are turned away.
  if (door.path.size() >= sizeof address.sun_path) {
    problem_ = "The socket path " + door.path + " is too long.";
    return;
  }
  std::memcpy(address.sun_path, door.path.c_str(), door.path.size() + 1);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Kept at once, since building the messages below may change errno.
    const int error = errno;
    if (error == ENOENT || error == ECONNREFUSED) {
      problem_ = "No door is running as " + watch::NodeLabel(door.node) + ": reeltrove --who lists the running doors.";
      stale_ = error == ECONNREFUSED;
      if (stale_) RemoveIfStale(door.path, address);
    } else {
      problem_ = "Cannot reach the door on " + watch::NodeLabel(door.node) + " at " + door.path + ": " + std::strerror(error) + ".";
    }
    return;
  }
  SayHello(door, purpose);
}

DoorConnection::~DoorConnection() {
  if (fd_ >= 0) ::close(fd_);
}

void DoorConnection::SayHello(const DoorSocket& door, watch::Purpose purpose) {
  if (!Send(watch::Type::kHello, watch::HelloPayload(purpose))) {
    problem_ = "The door on " + watch::NodeLabel(door.node) + " refused the connection: only its own user and root may watch it.";
    return;
  }
  const std::optional<watch::Message> hello = Receive(kHelloWaitMs);
  if (!hello) {
    problem_ = "The door on " + watch::NodeLabel(door.node) + " refused the connection: only its own user and root may watch it.";
    return;
  }
  // A first message of another type counts as no hello, the same as a payload ReadHello gives
  // nothing for.
  const std::optional<watch::Hello> theirs =
      hello->type == watch::Type::kHello ? watch::ReadHello(hello->payload) : std::nullopt;
  if (!theirs) {
    problem_ = door.path + " is not a ReelTrove door's watch socket.";
  } else if (theirs->version != watch::kVersion) {
    problem_ = "The door on " + watch::NodeLabel(door.node) + " speaks watch version " + std::to_string(theirs->version) +
               ", this reeltrove version " + std::to_string(watch::kVersion) +
               ": watch it with the reeltrove that runs it.";
  }
}

std::optional<watch::Message> DoorConnection::Receive(int timeoutMs) {
  for (;;) {
    // Messages already read come first: one read can bring several, and poll would not wake for
    // bytes that have left the socket.
    if (std::optional<watch::Message> message = reader_.Next()) return message;
    pollfd input{fd_, POLLIN, 0};
    const int ready = ::poll(&input, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !ReadAvailable()) return std::nullopt;
  }
}

bool DoorConnection::ReadAvailable() {
  char chunk[kReadChunk];
  ssize_t got = 0;
  do {
    got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  // Nothing to read just now is not an end: true lets Receive poll again, while zero bytes means
  // the door has closed.
  if (got < 0) return errno == EAGAIN;
  if (got == 0) return false;
  reader_.Feed(std::string_view(chunk, static_cast<std::size_t>(got)));
  return true;
}

bool DoorConnection::Send(watch::Type type, std::string_view payload) {
  const std::string bytes = watch::Encode(type, payload);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error, where SIGPIPE would
    // by default end the process.
    const ssize_t done = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    sent += static_cast<std::size_t>(done);
  }
  return true;
}

}  // namespace pc::linux_host
