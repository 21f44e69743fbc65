/*
 * Turns the watch's messages into bytes and back, and a screen into a frame and back. A sender
 * builds a payload and wraps it with Encode; the receiver feeds what arrives to a Reader, takes
 * whole messages from Next and hands each payload to the matching Read or Apply function. Changed
 * cells make sense only against the frame the receiver already holds, so a whole screen has to
 * come before them. Apart from a Reader's buffer, no state is kept between calls.
 */
#include "host/watch/watch_protocol.h"

#include <algorithm>

namespace pc::linux_host::watch {

namespace {

constexpr int kCells = kScreenRows * kScreenColumns;
constexpr std::size_t kCursorBytes = 3;
constexpr std::size_t kRunHeaderBytes = 4;
constexpr std::size_t kHelloBytes = kGreeting.size() + 3;
// Unchanged cells this close between two changed ones cost less sent than a new run's header.
constexpr int kJoinedGap = 2;

// Two bytes, high byte first.
void PutTwo(std::string& out, std::size_t value) {
  out += static_cast<char>((value >> 8) & 0xFF);
  out += static_cast<char>(value & 0xFF);
}

// The two bytes at a place, high byte first.
std::size_t TakeTwo(std::string_view bytes, std::size_t at) {
  // Without the casts to an unsigned byte, a char of 0x80 or more could be sign-extended and spoil
  // the sum. Bytes 0x07 0xD0 give 2000. The caller makes sure that both bytes are there.
  return (static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[at])) << 8) |
         static_cast<std::uint8_t>(bytes[at + 1]);
}

// The cursor's row, column and whether it shows.
void PutCursor(std::string& out, const Frame& frame) {
  out += static_cast<char>(frame.cursorRow);
  out += static_cast<char>(frame.cursorColumn);
  out += static_cast<char>(frame.cursorShown ? 1 : 0);
}

// Reads the cursor's three bytes; false when they put it off the screen.
bool TakeCursor(std::string_view bytes, Frame& frame) {
  if (bytes.size() != kCursorBytes) return false;
  frame.cursorRow = static_cast<std::uint8_t>(bytes[0]);
  frame.cursorColumn = static_cast<std::uint8_t>(bytes[1]);
  frame.cursorShown = bytes[2] != 0;
  return frame.cursorRow < kScreenRows && frame.cursorColumn < kScreenColumns;
}

// True when a cell holds the same character and attribute in both frames.
bool SameCell(const Frame& before, const Frame& after, int cell) {
  return before.cells[cell * 2] == after.cells[cell * 2] && before.cells[cell * 2 + 1] == after.cells[cell * 2 + 1];
}

}  // namespace

std::string Encode(Type type, std::string_view payload) {
  std::string out;
  out.reserve(kHeaderBytes + payload.size());
  out += static_cast<char>(type);
  // The length has two bytes, so a payload may be at most kLongestPayload long.
  PutTwo(out, payload.size());
  out.append(payload);
  return out;
}

std::optional<Message> Reader::Next() {
  if (buffer_.size() < kHeaderBytes) return std::nullopt;
  const std::size_t length = TakeTwo(buffer_, 1);
  // Nothing is taken from the buffer until the whole message is there, so a later call starts
  // again at the same header.
  if (buffer_.size() < kHeaderBytes + length) return std::nullopt;
  Message message;
  message.type = static_cast<Type>(buffer_[0]);
  message.payload = buffer_.substr(kHeaderBytes, length);
  // What follows stays for the next call: one Feed may bring several messages, so callers repeat
  // Next until it gives nothing.
  buffer_.erase(0, kHeaderBytes + length);
  return message;
}

std::string HelloPayload(Purpose purpose, std::uint16_t version) {
  std::string out(kGreeting);
  PutTwo(out, version);
  out += static_cast<char>(purpose);
  return out;
}

std::optional<Hello> ReadHello(std::string_view payload) {
  // A longer payload passes and its extra bytes are ignored. Version and purpose are not judged
  // here; the caller does that.
  if (payload.size() < kHelloBytes || payload.substr(0, kGreeting.size()) != kGreeting) return std::nullopt;
  Hello hello;
  hello.version = static_cast<std::uint16_t>(TakeTwo(payload, kGreeting.size()));
  hello.purpose = static_cast<Purpose>(payload[kGreeting.size() + 2]);
  return hello;
}

Frame FrameOf(const VideoHardware& video) {
  Frame frame;
  frame.cells = video.mode == kMonoTextMode ? video.mono : video.colour;
  // A cursor off the screen is sent as hidden at 0, 0, since TakeCursor refuses any position
  // outside the screen, even for a hidden cursor.
  const bool onScreen = video.cursorRow >= 0 && video.cursorRow < kScreenRows && video.cursorColumn >= 0 &&
                        video.cursorColumn < kScreenColumns;
  frame.cursorRow = static_cast<std::uint8_t>(onScreen ? video.cursorRow : 0);
  frame.cursorColumn = static_cast<std::uint8_t>(onScreen ? video.cursorColumn : 0);
  frame.cursorShown = onScreen && (video.cursorShape & kCursorOffBit) == 0;
  return frame;
}

void ShowFrame(const Frame& frame, VideoHardware& video) {
  video.mode = kColourTextMode;
  video.colour = frame.cells;
  video.cursorRow = frame.cursorRow;
  video.cursorColumn = frame.cursorColumn;
  video.cursorShape = frame.cursorShown ? kDefaultCursorShape : kHiddenCursorShape;
  // The count tells those who compare it, as WatchServer::Capture does, that the screen is new.
  ++video.changes;
}

std::string ScreenPayload(const Frame& frame) {
  std::string out(reinterpret_cast<const char*>(frame.cells.data()), frame.cells.size());
  PutCursor(out, frame);
  return out;
}

// The frame before must be the one the receiver holds. Equal frames give no runs, only the
// cursor's three bytes.
std::string CellsPayload(const Frame& before, const Frame& after) {
  std::string out;
  int cell = 0;
  while (cell < kCells) {
    if (SameCell(before, after, cell)) {
      ++cell;
      continue;
    }
    int end = cell + 1;  // one past the run's last changed cell
    // Each changed cell found moves end, and the gap is measured anew from there. With cells 10
    // and 13 changed, look reaches 13 at a distance of 2 from end 11, so one run of 4 cells goes
    // out; had the second been 14, it would start its own run.
    for (int look = end; look < kCells && look - end <= kJoinedGap; ++look) {
      if (!SameCell(before, after, look)) end = look + 1;
    }
    PutTwo(out, static_cast<std::size_t>(cell));
    PutTwo(out, static_cast<std::size_t>(end - cell));
    out.append(reinterpret_cast<const char*>(after.cells.data()) + cell * 2, static_cast<std::size_t>(end - cell) * 2);
    cell = end;
  }
  PutCursor(out, after);
  return out;
}

bool ApplyScreen(std::string_view payload, Frame& frame) {
  // The exact size is checked before the copy, but the cursor only after it: on false the cells
  // may already be replaced.
  if (payload.size() != frame.cells.size() + kCursorBytes) return false;
  std::copy(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(frame.cells.size()), frame.cells.begin());
  return TakeCursor(payload.substr(frame.cells.size()), frame);
}

bool ApplyCells(std::string_view payload, Frame& frame) {
  if (payload.size() < kCursorBytes) return false;
  // The runs carry no count of their own: they are whatever comes before the last three bytes.
  const std::string_view runs = payload.substr(0, payload.size() - kCursorBytes);
  std::size_t at = 0;
  while (at < runs.size()) {
    if (runs.size() - at < kRunHeaderBytes) return false;
    const std::size_t first = TakeTwo(runs, at);
    const std::size_t count = TakeTwo(runs, at + 2);
    at += kRunHeaderBytes;
    // The run must fit both the screen and the bytes left. First 1998 with count 2 just fits 2000
    // cells. Two 16-bit values cannot overflow the sum, and the header check above keeps the
    // subtraction from wrapping. Runs copied before a bad one stay in the frame.
    if (first + count > static_cast<std::size_t>(kCells) || runs.size() - at < count * 2) return false;
    std::copy(runs.begin() + static_cast<std::ptrdiff_t>(at), runs.begin() + static_cast<std::ptrdiff_t>(at + count * 2),
              frame.cells.begin() + static_cast<std::ptrdiff_t>(first * 2));
    at += count * 2;
  }
  return TakeCursor(payload.substr(runs.size()), frame);
}

std::string NodePayload(const NodeFields& fields) {
  std::string out;
  // The map gives the lines in order of name, so equal fields always make equal text, which the
  // server relies on to send a node only when it changed. Nothing is escaped: a name may hold no
  // '=' or newline, a value no newline.
  for (const auto& [name, value] : fields) out += name + "=" + value + "\n";
  return out;
}

NodeFields ReadNode(std::string_view payload) {
  NodeFields fields;
  while (!payload.empty()) {
    // Without a newline find gives npos, and the minimum makes the rest of the payload the last
    // line.
    const std::size_t end = std::min(payload.find('\n'), payload.size());
    const std::string_view line = payload.substr(0, end);
    const std::size_t equals = line.find('=');
    // The first '=' splits the line, so "a=b=c" gives "a" the value "b=c". A line without one is
    // skipped, and of a repeated name the last value stays.
    if (equals != std::string_view::npos) fields[std::string(line.substr(0, equals))] = line.substr(equals + 1);
    payload.remove_prefix(std::min(end + 1, payload.size()));
  }
  return fields;
}

std::string NodeLabel(std::string_view name) {
  const bool named = name.size() >= 4 && (name.substr(0, 4) == "node" || name.substr(0, 4) == "Node" ||
                                           name.substr(0, 4) == "NODE");
  return named ? std::string(name) : "node " + std::string(name);
}

std::string KeyPayload(KeyEvent key) {
  // The braces make a string of exactly two bytes, even when the character is 0, as it is for
  // Alt-D.
  return std::string{static_cast<char>(key.character), static_cast<char>(key.scanCode)};
}

std::optional<KeyEvent> ReadKey(std::string_view payload) {
  if (payload.size() != 2) return std::nullopt;
  return KeyEvent{static_cast<std::uint8_t>(payload[0]), static_cast<std::uint8_t>(payload[1])};
}

}  // namespace pc::linux_host::watch
