#include "host/watch/watch_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "host/watch/run_directory.h"
#include "pc/keyboard/keyboard.h"
#include "pc/text/cp437.h"

namespace pc::linux_host {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFrameInterval = std::chrono::milliseconds(40);  // 25 screens a second at most
constexpr auto kDetailsInterval = std::chrono::seconds(1);
// A watcher that has taken nothing for this long has fallen too far behind, and one that has not
// said hello by then never will.
constexpr auto kStallLimit = std::chrono::seconds(3);
constexpr auto kGoodbyeLimit = std::chrono::milliseconds(250);
constexpr int kListenBacklog = 8;
constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kMostReadAtOnce = 65536;
constexpr std::size_t kMostKeysWaiting = 128;
constexpr std::size_t kMostNameLength = 64;
// How many doors may share a node's name (node7, node7-2, ... node7-9).
constexpr int kMostSameNames = 9;
constexpr mode_t kSocketMode = 0600;

constexpr std::string_view kAltDNote = "Alt-D (drop to DOS) needs the node's own keyboard: from a watch it does nothing.";

// The node's name as a file name: letters, digits, '.', '-' and '_', others as '_'.
std::string SocketName(std::string_view name) {
  std::string out;
  for (const char c : name.substr(0, kMostNameLength)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || (c == '.' && !out.empty());
    out += plain ? c : '_';
  }
  return out.empty() ? std::to_string(::getpid()) : out;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// True when a door listens at the path now.
bool SomeoneListens(const sockaddr_un& address) {
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) return false;
  const int result = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const bool listening = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
  ::close(probe);
  return listening;
}

// Only the door's own user and root may watch it.
bool PeerAllowed(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return peer.uid == ::geteuid() || peer.uid == 0;
}

std::string Refusal(std::uint16_t theirs, const std::string& name) {
  return "The door on " + watch::NodeLabel(name) + " speaks watch version " + std::to_string(watch::kVersion) +
         ", this watcher version " + std::to_string(theirs) + ": watch it with the reeltrove that runs it.";
}

}  // namespace

struct WatchServer::Client {
  enum class State { kGreeting, kWatching, kClosing };
  int fd = -1;
  State state = State::kGreeting;
  watch::Reader reader;
  std::string out;
  watch::Frame sent;
  std::uint64_t sentSerial = 0;
  std::string sentNode;
  Clock::time_point lastProgress = Clock::now();
  bool dead = false;

  // It has taken nothing of what waits for it, or not said hello, for too long.
  bool Stalled() const { return MayStall() && Clock::now() - lastProgress > kStallLimit; }
  bool MayStall() const { return !out.empty() || state == State::kGreeting; }
  // The first instant at which it is stalled, should it make no progress meanwhile.
  Clock::time_point StallsAt() const { return lastProgress + kStallLimit + std::chrono::milliseconds(1); }
};

WatchServer::WatchServer(std::function<void(const std::string&)> report, std::function<void()> wake,
                         std::function<void(const std::string&)> note)
    : report_(std::move(report)), wake_(std::move(wake)), note_(std::move(note)) {}

WatchServer::~WatchServer() { Close(Video()); }

void WatchServer::Announce(std::string_view name, std::function<NodeDetails()> describe) {
  if (listenFd_ >= 0 || !name_.empty()) return;
  name_ = SocketName(name);
  describe_ = std::move(describe);
  const RunDirectory directory = OpenRunDirectory(RunDirectoryUse::kServe);
  if (!directory.problem.empty()) {
    report_(directory.problem + " The door goes on without the watch.");
    return;
  }
  {
    // From bind to listen the socket refuses connections as a stale one does: under the lock, no
    // other door starting now (nor a watcher) looks at it meanwhile.
    const RunDirectoryLock lock(directory.path);
    if (!BindFreeName(directory.path)) return;
    eventFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventFd_ < 0 || ::listen(listenFd_, kListenBacklog) != 0) {
      report_("Cannot serve the watch of " + watch::NodeLabel(name_) + ": " + std::strerror(errno) + ".");
      ::close(listenFd_);
      listenFd_ = -1;
      ::unlink(socketPath_.c_str());
      socketPath_.clear();
      return;
    }
    runDirectory_ = directory.path;
  }
  thread_ = std::thread([this] { Serve(); });
}

bool WatchServer::BindFreeName(const std::string& directory) {
  const std::string wanted = name_;
  for (int same = 1; same <= kMostSameNames; ++same) {
    name_ = same == 1 ? wanted : wanted + "-" + std::to_string(same);
    const BindResult result = Bind(directory + "/" + name_);
    if (result == BindResult::kFailed) return false;
    if (result == BindResult::kBound) {
      if (same > 1 && note_) {
        note_("Another running door serves " + watch::NodeLabel(wanted) + ": this one is watched as " +
              watch::NodeLabel(name_) + ".");
      }
      return true;
    }
  }
  report_("Running doors serve " + watch::NodeLabel(wanted) + " and " + std::to_string(kMostSameNames - 1) +
          " more of its names: this one goes on without the watch.");
  return false;
}

WatchServer::BindResult WatchServer::Bind(const std::string& path) {
  sockaddr_un address{};
  if (!FillAddress(path, address)) {
    report_("The watch socket's path " + path + " is too long: the door goes on without the watch.");
    return BindResult::kFailed;
  }
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) return BindResult::kFailed;
  const auto bind = [&] { return ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address); };
  int result = bind();
  bool served = false;
  if (result != 0 && errno == EADDRINUSE) {
    struct stat found {};
    if (SomeoneListens(address)) {
      served = true;
    } else if (::lstat(path.c_str(), &found) == 0 && S_ISSOCK(found.st_mode)) {
      ::unlink(path.c_str());  // left by a door that was killed
      result = bind();
    }
  }
  if (result != 0) {
    const int error = errno;
    ::close(listenFd_);
    listenFd_ = -1;
    if (served) return BindResult::kServedByAnother;
    report_("Cannot serve the watch at " + path + ": " + std::strerror(error) + ".");
    return BindResult::kFailed;
  }
  socketPath_ = path;
  ::chmod(path.c_str(), kSocketMode);
  return BindResult::kBound;
}

void WatchServer::Capture(const VideoHardware& video) {
  if (listenFd_ < 0) return;
  const Clock::time_point now = Clock::now();
  const bool changed = video.changes != capturedChanges_;
  if (now < nextCapture_ || (!changed && now < nextDetails_)) {
    detailsPutOff_ = true;
    return;
  }
  detailsPutOff_ = false;
  nextCapture_ = now + kFrameInterval;
  nextDetails_ = now + kDetailsInterval;
  const NodeDetails details = describe_ ? describe_() : NodeDetails{};
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (changed) {
      latest_.frame = watch::FrameOf(video);
      ++latest_.serial;
    }
    latest_.details = details;
    ++latest_.captures;
  }
  capturedChanges_ = video.changes;
  if (Watched()) Signal();
}

std::uint32_t WatchServer::MsUntilPutOffCaptured(const VideoHardware& video) const {
  if (listenFd_ < 0) return DisplayDevice::kNothingPutOff;
  Clock::time_point due;
  if (video.changes != capturedChanges_) {
    due = nextCapture_;
  } else if (detailsPutOff_) {
    due = nextDetails_;
  } else {
    return DisplayDevice::kNothingPutOff;
  }
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(left, 0, DisplayDevice::kNothingPutOff - 1));
}

KeyEvent WatchServer::TakeKey() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (keys_.empty()) return KeyEvent{};
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  keysWaiting_ = static_cast<int>(keys_.size());
  return key;
}

void WatchServer::Close(const VideoHardware& lastScreen) {
  if (thread_.joinable()) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      latest_.frame = watch::FrameOf(lastScreen);
      ++latest_.serial;
    }
    stopping_ = true;
    Signal();
    thread_.join();
  }
  // The name goes while the socket still listens, and under the lock: a door starting meanwhile
  // takes it as served, never as stale to be removed after it took the name itself.
  if (!socketPath_.empty()) {
    const RunDirectoryLock lock(runDirectory_);
    ::unlink(socketPath_.c_str());
  }
  socketPath_.clear();
  if (listenFd_ >= 0) ::close(listenFd_);
  if (eventFd_ >= 0) ::close(eventFd_);
  listenFd_ = eventFd_ = -1;
  numbers_.Release();  // after the socket has gone, so that the next door on the number gets its name
}

void WatchServer::Signal() {
  const std::uint64_t one = 1;
  while (::write(eventFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

struct WatchServer::Serving {
  // The places in polled: the wake-up, the listening socket, then each client in order.
  static constexpr std::size_t kWakeSlot = 0;
  static constexpr std::size_t kListenSlot = 1;
  static constexpr std::size_t kFirstClientSlot = 2;

  std::deque<Client> clients;
  Latest latest;
  std::vector<pollfd> polled;
  Clock::time_point acceptResumes{};  // out of descriptors, accepting waits until then

  // The clients that watch (the ones ending aside).
  std::size_t Watching() const {
    std::size_t watching = 0;
    for (const Client& client : clients) watching += client.state == Client::State::kWatching && !client.dead;
    return watching;
  }
  void DropDead() {
    std::erase_if(clients, [](const Client& client) {
      if (client.dead) ::close(client.fd);
      return client.dead;
    });
  }
};

void WatchServer::Serve() {
  Serving serving;
  while (!stopping_ && WaitForWork(serving)) {
    TakeLatest(serving.latest);
    if ((serving.polled[Serving::kListenSlot].revents & POLLIN) != 0) Accept(serving);
    ReceiveFromReady(serving);
    SendUpdates(serving);
    serving.DropDead();
    watchers_ = static_cast<int>(serving.Watching());
    // A capture made while nobody was counted as watching yet was not signalled: served now.
    if (watchers_ > 0 && CapturedSince(serving.latest)) Signal();
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    serving.latest = latest_;
  }
  SayGoodbye(serving.clients, serving.latest);
  for (const Client& client : serving.clients) ::close(client.fd);
  watchers_ = 0;
}

bool WatchServer::WaitForWork(Serving& serving) {
  const Clock::time_point now = Clock::now();
  const bool accepting = now >= serving.acceptResumes;
  // While accepting waits, the listening socket is left out (poll passes over an fd of -1).
  serving.polled.assign({pollfd{eventFd_, POLLIN, 0}, pollfd{accepting ? listenFd_ : -1, POLLIN, 0}});
  for (const Client& client : serving.clients) {
    serving.polled.push_back(pollfd{client.fd, static_cast<short>(POLLIN | (client.out.empty() ? 0 : POLLOUT)), 0});
  }
  // Nothing but a descriptor or a wake-up changes anything, except the time: the pause in accepting
  // ends, and a client that has something waiting or has yet to say hello may stall.
  Clock::time_point due = accepting ? Clock::time_point::max() : serving.acceptResumes;
  for (const Client& client : serving.clients) {
    if (client.MayStall()) due = std::min(due, client.StallsAt());
  }
  int timeoutMs = -1;
  if (due != Clock::time_point::max()) {
    const auto untilDue = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    timeoutMs = static_cast<int>(std::clamp<std::int64_t>(untilDue, 0, std::numeric_limits<int>::max()));
  }
  if (::poll(serving.polled.data(), serving.polled.size(), timeoutMs) < 0 && errno != EINTR) return false;
  // One read takes every wake-up the counter holds (a second would only fail).
  std::uint64_t count = 0;
  if ((serving.polled[Serving::kWakeSlot].revents & POLLIN) != 0) {
    while (::read(eventFd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
  }
  return true;
}

bool WatchServer::CapturedSince(const Latest& latest) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return latest_.captures != latest.captures;
}

void WatchServer::TakeLatest(Latest& latest) {
  const std::lock_guard<std::mutex> lock(mutex_);
  latest.details = latest_.details;
  latest.captures = latest_.captures;
  if (latest.serial != latest_.serial) {
    latest.frame = latest_.frame;
    latest.serial = latest_.serial;
  }
}

void WatchServer::Accept(Serving& serving) {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors the connection stays queued and the socket ready: tried again at once,
      // it would fail again at once.
      if (errno == EMFILE || errno == ENFILE) serving.acceptResumes = Clock::now() + kAcceptPause;
      return;
    }
    if (!PeerAllowed(fd)) {
      ::close(fd);
      continue;
    }
    Client& client = serving.clients.emplace_back();
    client.fd = fd;
    client.out = watch::Encode(watch::Type::kHello, watch::HelloPayload(watch::Purpose::kDoor));
  }
}

void WatchServer::ReceiveFromReady(Serving& serving) {
  // Clients accepted in this turn come after the ones polled, and are read in the next.
  for (std::size_t slot = Serving::kFirstClientSlot; slot < serving.polled.size(); ++slot) {
    if ((serving.polled[slot].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      Receive(serving.clients[slot - Serving::kFirstClientSlot]);
    }
  }
}

void WatchServer::Receive(Client& client) {
  char chunk[kReadChunk];
  std::size_t taken = 0;
  while (taken < kMostReadAtOnce && !client.dead) {
    const ssize_t got = ::read(client.fd, chunk, sizeof chunk);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got <= 0) {
      client.dead = true;
      return;
    }
    taken += static_cast<std::size_t>(got);
    client.reader.Feed(std::string_view(chunk, static_cast<std::size_t>(got)));
    while (!client.dead) {
      const std::optional<watch::Message> message = client.reader.Next();
      if (!message) break;
      TakeMessage(client, *message);
    }
  }
}

void WatchServer::TakeMessage(Client& client, const watch::Message& message) {
  switch (client.state) {
    case Client::State::kGreeting:
      TakeHello(client, message);
      return;
    case Client::State::kWatching:
      TakeWatcherKey(client, message);
      return;
    case Client::State::kClosing:
      return;  // what comes after a refusal or a listing goes unread
  }
}

void WatchServer::TakeHello(Client& client, const watch::Message& message) {
  const std::optional<watch::Hello> hello =
      message.type == watch::Type::kHello ? watch::ReadHello(message.payload) : std::nullopt;
  if (!hello) {
    client.dead = true;
  } else if (hello->version != watch::kVersion) {
    client.out += watch::Encode(watch::Type::kRefusal, Refusal(hello->version, name_));
    client.state = Client::State::kClosing;
  } else if (hello->purpose == watch::Purpose::kList) {
    const std::lock_guard<std::mutex> lock(mutex_);
    client.out += watch::Encode(watch::Type::kNode, NodePayload(latest_.details, watchers_.load()));
    client.state = Client::State::kClosing;
  } else if (hello->purpose == watch::Purpose::kWatch) {
    client.state = Client::State::kWatching;
    client.sentSerial = ~std::uint64_t{0};  // the whole screen goes first
  } else {
    client.dead = true;
  }
}

void WatchServer::TakeWatcherKey(Client& client, const watch::Message& message) {
  const std::optional<KeyEvent> key =
      message.type == watch::Type::kKey ? watch::ReadKey(message.payload) : std::nullopt;
  if (!key) {
    client.dead = true;  // a watcher that sends what no watcher sends is not one
    return;
  }
  if (key->character == 0 && key->scanCode == scan::kAltD) {
    client.out += watch::Encode(watch::Type::kNote, kAltDNote);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (keys_.size() >= kMostKeysWaiting) return;
    keys_.push_back(*key);
    keysWaiting_ = static_cast<int>(keys_.size());
  }
  wake_();
}

void WatchServer::SendUpdates(Serving& serving) {
  const std::size_t watching = serving.Watching();
  for (Client& client : serving.clients) {
    if (!client.dead) Update(client, serving.latest, watching);
    if (!client.dead) Flush(client);
    // A screen held back while what went before was on its way goes once that has gone: nothing
    // else would wake the server for it.
    if (!client.dead && client.out.empty() && client.state == Client::State::kWatching &&
        client.sentSerial != serving.latest.serial) {
      Update(client, serving.latest, watching);
      Flush(client);
    }
    if (client.Stalled()) client.dead = true;
  }
}

void WatchServer::Update(Client& client, const Latest& latest, std::size_t watchers) {
  if (client.state != Client::State::kWatching) return;
  const std::string node = NodePayload(latest.details, watchers);
  if (node != client.sentNode) {
    client.out += watch::Encode(watch::Type::kNode, node);
    client.sentNode = node;
  }
  // A watcher that has not taken the last screen yet gets the newest one when it has: it may see
  // fewer screens than the door shows, never an older one.
  if (!client.out.empty() && client.sentSerial != ~std::uint64_t{0}) return;
  if (client.sentSerial == latest.serial) return;
  if (client.sentSerial == ~std::uint64_t{0}) {
    client.out += watch::Encode(watch::Type::kScreen, watch::ScreenPayload(latest.frame));
  } else {
    client.out += watch::Encode(watch::Type::kCells, watch::CellsPayload(client.sent, latest.frame));
  }
  client.sent = latest.frame;
  client.sentSerial = latest.serial;
}

void WatchServer::Flush(Client& client) {
  while (!client.out.empty()) {
    const ssize_t sent = ::send(client.fd, client.out.data(), client.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno != EAGAIN && errno != EINTR) client.dead = true;
      return;
    }
    client.out.erase(0, static_cast<std::size_t>(sent));
    client.lastProgress = Clock::now();
  }
  if (client.state == Client::State::kClosing) client.dead = true;
}

void WatchServer::SayGoodbye(std::deque<Client>& clients, const Latest& latest) {
  for (Client& client : clients) {
    if (client.dead || client.state != Client::State::kWatching) continue;
    Update(client, latest, 0);
    if (client.sentSerial != latest.serial) {
      client.out += watch::Encode(watch::Type::kCells, watch::CellsPayload(client.sent, latest.frame));
    }
    client.out += watch::Encode(watch::Type::kEnd);
  }
  const Clock::time_point deadline = Clock::now() + kGoodbyeLimit;
  for (;;) {
    std::vector<pollfd> polled;
    for (Client& client : clients) {
      if (!client.dead && !client.out.empty()) polled.push_back(pollfd{client.fd, POLLOUT, 0});
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (polled.empty() || left <= 0) return;
    ::poll(polled.data(), polled.size(), static_cast<int>(left));
    for (Client& client : clients) {
      if (!client.dead && !client.out.empty()) Flush(client);
    }
  }
}

std::string WatchServer::NodePayload(const NodeDetails& details, std::size_t watchers) const {
  return watch::NodePayload({
      {"node", name_},
      {"caller", Cp437TextToUtf8(details.caller)},
      {"speed", std::to_string(details.speed)},
      {"left", std::to_string(details.minutesLeft)},
      {"on", std::to_string(details.minutesOn)},
      {"chat", details.chat ? "1" : "0"},
      {"watchers", std::to_string(watchers)},
  });
}

}  // namespace pc::linux_host
