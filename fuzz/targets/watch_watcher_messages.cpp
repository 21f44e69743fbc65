// The watcher's side of the watch: what a door sends (its hello, the node's details, whole screens,
// changed cells, notes, the end), cut into reads at any points (fuzz/support/watch_stream.h) and
// read as `reeltrove --watch` reads it. The messages come out the same however the reads cut them,
// none reaches past its own length, a hello of another version is refused, and changed cells only
// ever touch cells of the 80x25 screen, exactly those the runs name.
#include <algorithm>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/watch_stream.h"
#include "host/watch/watch_protocol.h"

namespace watch = pc::linux_host::watch;

namespace {

constexpr std::size_t kCells = pc::kScreenRows * pc::kScreenColumns;

// The messages of a whole stream, read byte by byte by hand: how Reader must cut them.
std::vector<watch::Message> MessagesOf(std::string_view bytes) {
  std::vector<watch::Message> messages;
  while (bytes.size() >= watch::kHeaderBytes) {
    const std::size_t length = (std::size_t{static_cast<std::uint8_t>(bytes[1])} << 8) | static_cast<std::uint8_t>(bytes[2]);
    if (bytes.size() < watch::kHeaderBytes + length) break;
    messages.push_back({static_cast<watch::Type>(bytes[0]), std::string(bytes.substr(watch::kHeaderBytes, length))});
    bytes.remove_prefix(watch::kHeaderBytes + length);
  }
  return messages;
}

// Applies changed cells as they must be applied; false (touching nothing past the first bad run)
// when a run leaves the screen or the payload is cut short.
bool ExpectedCells(std::string_view payload, watch::Frame& frame) {
  if (payload.size() < 3) return false;
  std::string_view runs = payload.substr(0, payload.size() - 3);
  while (!runs.empty()) {
    if (runs.size() < 4) return false;
    const std::size_t first = (std::size_t{static_cast<std::uint8_t>(runs[0])} << 8) | static_cast<std::uint8_t>(runs[1]);
    const std::size_t count = (std::size_t{static_cast<std::uint8_t>(runs[2])} << 8) | static_cast<std::uint8_t>(runs[3]);
    runs.remove_prefix(4);
    if (first + count > kCells || runs.size() < count * 2) return false;
    for (std::size_t i = 0; i < count * 2; ++i) frame.cells[first * 2 + i] = static_cast<std::uint8_t>(runs[i]);
    runs.remove_prefix(count * 2);
  }
  const std::string_view cursor = payload.substr(payload.size() - 3);
  frame.cursorRow = static_cast<std::uint8_t>(cursor[0]);
  frame.cursorColumn = static_cast<std::uint8_t>(cursor[1]);
  frame.cursorShown = cursor[2] != 0;
  return frame.cursorRow < pc::kScreenRows && frame.cursorColumn < pc::kScreenColumns;
}

// The door's hello as the watcher must take it: the greeting, then the version it names.
void CheckHello(const watch::Message& message) {
  const std::optional<watch::Hello> hello = watch::ReadHello(message.payload);
  const std::string_view payload = message.payload;
  const bool greeted = payload.size() >= watch::kGreeting.size() + 3 && payload.starts_with(watch::kGreeting);
  fuzz::Expect(hello.has_value() == greeted, "a hello is read exactly when it begins with the greeting");
  if (!hello) return;
  const std::size_t at = watch::kGreeting.size();
  const std::uint16_t version = static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[at]) << 8) |
                                                           static_cast<std::uint8_t>(payload[at + 1]));
  fuzz::Expect(hello->version == version, "the hello's version is the one it names");
  fuzz::Expect((hello->version == watch::kVersion) == (version == 1), "only version 1 is taken");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::WatchStream stream = fuzz::TakeWatchStream(data, size);
  watch::Reader reader;
  std::vector<watch::Message> messages;
  for (const std::string& piece : stream.pieces) {
    reader.Feed(piece);
    while (std::optional<watch::Message> message = reader.Next()) messages.push_back(std::move(*message));
  }
  const std::vector<watch::Message> whole = MessagesOf(stream.bytes);
  fuzz::Expect(messages.size() == whole.size(), "the reads' cuts change no message");
  for (std::size_t i = 0; i < messages.size(); ++i) {
    fuzz::Expect(messages[i].type == whole[i].type && messages[i].payload == whole[i].payload,
                 "each message is its own bytes, no more, no fewer");
  }
  if (messages.empty() || messages.front().type != watch::Type::kHello) return 0;
  CheckHello(messages.front());
  const std::optional<watch::Hello> hello = watch::ReadHello(messages.front().payload);
  if (!hello || hello->version != watch::kVersion) return 0;  // refused: nothing after it is read

  watch::Frame frame;
  for (std::size_t i = 1; i < messages.size(); ++i) {
    const watch::Message& message = messages[i];
    if (message.type == watch::Type::kScreen) {
      const bool read = watch::ApplyScreen(message.payload, frame);
      fuzz::Expect(!read || message.payload.size() == 4003, "a whole screen is 4000 bytes and the cursor");
      if (!read) return 0;
    } else if (message.type == watch::Type::kCells) {
      watch::Frame expected = frame;
      const bool expectedRead = ExpectedCells(message.payload, expected);
      const bool read = watch::ApplyCells(message.payload, frame);
      fuzz::Expect(read == expectedRead, "changed cells are taken exactly when every run is on the screen");
      fuzz::Expect(frame.cells == expected.cells, "changed cells touch only the cells their runs name");
      if (!read) return 0;
      fuzz::Expect(frame == expected, "changed cells and the cursor land where they are sent");
    } else if (message.type == watch::Type::kNode) {
      for (const auto& [name, value] : watch::ReadNode(message.payload)) {
        fuzz::Expect(name.find('\n') == std::string::npos && value.find('\n') == std::string::npos,
                     "a detail is one line");
      }
    } else if (message.type == watch::Type::kEnd || message.type == watch::Type::kRefusal) {
      return 0;
    }
  }
  return 0;
}
