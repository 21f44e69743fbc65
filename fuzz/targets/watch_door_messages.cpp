// The door's side of the watch: a real watch server on its unix socket, and a watcher that sends
// it any bytes (a hello, keys, anything else) in pieces (fuzz/support/watch_stream.h). The door
// answers with messages a watcher can read, first its own hello; it takes as the local keyboard's
// exactly the keys of a watcher that said a version 1 hello, up to the first message no watcher
// sends; it refuses a hello of another version in words; it never takes a key from a listing.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/watch_stream.h"
#include "host/watch/watch_protocol.h"
#include "host/watch/watch_server.h"
#include "pc/keyboard/scan_codes.h"

namespace watch = pc::linux_host::watch;

namespace {

constexpr std::size_t kMostKeysWaiting = 128;  // the door keeps no more than this many waiting
constexpr int kCloseWaitMs = 10000;

// A run directory of this process's own, so that fuzzers side by side never meet.
void UseOwnRunDirectory() {
  static const bool made = [] {
    std::string path = (std::filesystem::temp_directory_path() / "watch-door-XXXXXX").string();
    if (::mkdtemp(path.data()) == nullptr) std::abort();
    ::setenv("REELTROVE_RUN_DIR", path.c_str(), 1);
    return true;
  }();
  (void)made;
}

// The hello a message holds; nothing when it is another message.
std::optional<watch::Hello> HelloIn(const watch::Message& message) {
  if (message.type != watch::Type::kHello) return std::nullopt;
  return watch::ReadHello(message.payload);
}

// What the door must do with the watcher's messages.
struct Expected {
  std::deque<pc::KeyEvent> keys;
  bool doorEnds = false;  // the door closes the connection itself
  bool refused = false;   // with a refusal in words
  bool helloAlone = false;  // the watcher sent nothing after its hello
};

Expected ExpectedOf(std::string_view bytes) {
  Expected expected;
  watch::Reader reader;
  reader.Feed(bytes);
  std::optional<watch::Message> message = reader.Next();
  if (!message) return expected;
  const std::optional<watch::Hello> hello = HelloIn(*message);
  expected.doorEnds = true;
  expected.helloAlone = watch::Encode(message->type, message->payload).size() == bytes.size();
  if (!hello || hello->version != watch::kVersion || hello->purpose != watch::Purpose::kWatch) {
    expected.refused = hello && hello->version != watch::kVersion;
    return expected;
  }
  expected.doorEnds = false;
  while ((message = reader.Next())) {
    const std::optional<pc::KeyEvent> key =
        message->type == watch::Type::kKey ? watch::ReadKey(message->payload) : std::nullopt;
    if (!key) {
      expected.doorEnds = true;
      break;
    }
    const bool altD = key->character == 0 && key->scanCode == pc::scan::kAltD;
    if (!altD && expected.keys.size() < kMostKeysWaiting) expected.keys.push_back(*key);
  }
  return expected;
}

// Connects to the door's socket; -1 when it cannot.
int Connect(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) std::abort();
  return fd;
}

// Everything the door sends until it closes the connection.
std::string ReadUntilClosed(int fd) {
  std::string got;
  char chunk[4096];
  for (;;) {
    pollfd polled{fd, POLLIN, 0};
    const int ready = ::poll(&polled, 1, kCloseWaitMs);
    if (ready < 0 && errno == EINTR) continue;  // the fuzzer's own timer
    fuzz::Expect(ready == 1, "the door closes a connection it has done with");
    const ssize_t count = ::read(fd, chunk, sizeof chunk);
    if (count <= 0) return got;  // the end, or a reset for what it left unread
    got.append(chunk, static_cast<std::size_t>(count));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  UseOwnRunDirectory();
  const fuzz::WatchStream stream = fuzz::TakeWatchStream(data, size);
  const Expected expected = ExpectedOf(stream.bytes);

  pc::linux_host::WatchServer server([](const std::string& problem) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }, [] {});
  server.Announce("fuzz", {});
  const int fd = Connect(server.SocketPath());
  for (const std::string& piece : stream.pieces) {
    if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) break;  // the door has closed it
  }
  // A watcher that has said all it had and goes on watching: the door ends it when it has gone.
  if (!expected.doorEnds) ::shutdown(fd, SHUT_WR);
  const std::string replies = ReadUntilClosed(fd);
  ::close(fd);

  watch::Reader reader;
  reader.Feed(replies);
  std::vector<watch::Message> messages;
  while (std::optional<watch::Message> message = reader.Next()) messages.push_back(std::move(*message));
  if (!messages.empty()) {
    const std::optional<watch::Hello> hello = HelloIn(messages[0]);
    fuzz::Expect(hello && hello->version == watch::kVersion && hello->purpose == watch::Purpose::kDoor,
                 "the door's first message is its version 1 hello");
  }
  // The refusal can be lost to a reset only when the watcher sent more after its hello.
  if (expected.refused && expected.helloAlone) {
    fuzz::Expect(messages.size() == 2 && messages[1].type == watch::Type::kRefusal,
                 "a hello of another version is refused in words");
  }
  for (const pc::KeyEvent& key : expected.keys) {
    fuzz::Expect(server.KeyWaiting(), "every key the watcher typed reaches the keyboard");
    const pc::KeyEvent taken = server.TakeKey();
    fuzz::Expect(taken.character == key.character && taken.scanCode == key.scanCode, "keys come in order, as typed");
  }
  fuzz::Expect(!server.KeyWaiting(), "no key reaches the keyboard that the watcher did not type");
  server.Close(pc::Video());
  return 0;
}
