#pragma once
// The messages between a running door and the sysop's `reeltrove --watch` and `--who`, over the
// door's unix socket in the run directory. Version 1.
//
// Every message is one type byte, the payload's length in two bytes (high byte first) and the
// payload. The first message each way is a hello: the greeting "ReelTrove watch", the version in
// two bytes (high byte first) and a purpose byte. Its form never changes, so that either side can
// tell a peer of another version in words instead of misreading it.
//
//   door to watcher                                watcher to door
//   'H' hello, purpose 'D'                         'H' hello, purpose 'W' (watch) or 'L' (list)
//   'R' refusal: a UTF-8 text; the door closes     'K' a key: its character, its scan code
//   'N' the node: "name=value" lines in UTF-8:
//       node, caller, speed (0 for local), left, on (minutes), chat (0/1), watchers
//   'S' the whole screen: 2000 cells of character and attribute (4000 bytes),
//       then the cursor's row, column and whether it shows (one byte each)
//   'C' changed cells: runs of first cell (2 bytes), count (2 bytes) and that many cells,
//       then the cursor's three bytes
//   'M' a note for the watcher's status row (UTF-8)
//   'E' the door has ended; its last screen came before
//
// A listing ('L') gets the door's hello and one 'N', then the door closes. A watch ('W') gets the
// hello, an 'N', an 'S', and then 'C' and 'N' as the screen and the call change. Anything a side
// cannot read ends the connection.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "pc/machine/devices.h"
#include "pc/screen/video.h"

namespace pc::linux_host::watch {

constexpr std::uint16_t kVersion = 1;
constexpr std::string_view kGreeting = "ReelTrove watch";
constexpr std::size_t kHeaderBytes = 3;
constexpr std::size_t kLongestPayload = 0xFFFF;

enum class Type : std::uint8_t {
  kHello = 'H',
  kRefusal = 'R',
  kNode = 'N',
  kScreen = 'S',
  kCells = 'C',
  kNote = 'M',
  kEnd = 'E',
  kKey = 'K',
};

enum class Purpose : std::uint8_t { kDoor = 'D', kWatch = 'W', kList = 'L' };

struct Message {
  Type type = Type::kEnd;
  std::string payload;
};

// One message as it goes on the socket.
std::string Encode(Type type, std::string_view payload = {});

// Gathers what a socket delivers, in pieces of any size, and gives the whole messages in it.
class Reader {
 public:
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole message, or nothing while it has not all come. Its type may be one this
  // version does not know: the reader of it decides.
  std::optional<Message> Next();

 private:
  std::string buffer_;
};

struct Hello {
  std::uint16_t version = 0;
  Purpose purpose = Purpose::kDoor;
};
std::string HelloPayload(Purpose purpose, std::uint16_t version = kVersion);
// The hello in a payload; nothing when it does not begin with the greeting.
std::optional<Hello> ReadHello(std::string_view payload);

// The screen as a watcher sees it.
struct Frame {
  VideoMemory cells{};
  std::uint8_t cursorRow = 0;
  std::uint8_t cursorColumn = 0;
  bool cursorShown = true;
  bool operator==(const Frame&) const = default;
};
// The frame of the screen the adapter shows now.
Frame FrameOf(const VideoHardware& video);
// Puts a frame on the screen (colour mode, the cursor where the frame has it).
void ShowFrame(const Frame& frame, VideoHardware& video);

std::string ScreenPayload(const Frame& frame);
// The cells that differ between two frames, and the cursor.
std::string CellsPayload(const Frame& before, const Frame& after);
// Each applies a payload to the frame; false (and the frame as it may be) when the payload is
// not of its form.
bool ApplyScreen(std::string_view payload, Frame& frame);
bool ApplyCells(std::string_view payload, Frame& frame);

using NodeFields = std::map<std::string, std::string>;
std::string NodePayload(const NodeFields& fields);
NodeFields ReadNode(std::string_view payload);

// A node's name as words say it: "node1" as it stands, "3" as "node 3".
std::string NodeLabel(std::string_view name);

std::string KeyPayload(KeyEvent key);
std::optional<KeyEvent> ReadKey(std::string_view payload);

}  // namespace pc::linux_host::watch
