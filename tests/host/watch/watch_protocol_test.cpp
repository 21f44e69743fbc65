// The messages between a door and its watchers: a stream cut anywhere reads back whole, the
// changed cells carry a screen from one frame to the next, and payloads of the wrong form are
// refused instead of read past their end.
#include "host/watch/watch_protocol.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc::linux_host::watch {
namespace {

// Sends frames, greetings, node fields and keys through their encoders and back, and feeds
// hand-made bad payloads to the decoders. The frames come from here: a screen of spaces with
// attribute 7, on which each listed cell gets its character and attribute 0x1E. A cell is two
// bytes, character then attribute, so cell 1999 fills bytes 3998 and 3999. Index and row are not
// checked, so callers must keep cells within 0 to 1999.
Frame FrameWith(std::vector<std::pair<int, char>> changes, std::uint8_t cursorRow = 0) {
  Frame frame;
  for (std::size_t i = 0; i < frame.cells.size(); i += 2) {
    frame.cells[i] = ' ';
    frame.cells[i + 1] = 7;
  }
  for (const auto& [cell, character] : changes) {
    frame.cells[cell * 2] = static_cast<std::uint8_t>(character);
    frame.cells[cell * 2 + 1] = 0x1E;
  }
  frame.cursorRow = cursorRow;
  return frame;
}

TEST(WatchReaderTest, MessagesCutAtEveryByteComeOutWhole) {
  // The three cover a short payload, none at all, and one of 300 bytes, whose length does not fit
  // in a single byte.
  const std::string stream = Encode(Type::kHello, HelloPayload(Purpose::kWatch)) + Encode(Type::kEnd) +
                             Encode(Type::kNote, std::string(300, 'n'));
  Reader reader;
  std::vector<Message> messages;
  for (const char byte : stream) {
    reader.Feed(std::string_view(&byte, 1));
    while (auto message = reader.Next()) messages.push_back(*message);
  }
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].type, Type::kHello);
  EXPECT_EQ(messages[1].type, Type::kEnd);
  EXPECT_EQ(messages[1].payload, "");
  EXPECT_EQ(messages[2].payload, std::string(300, 'n'));
}

TEST(WatchHelloTest, TellsVersionAndPurposeAndKnowsAStranger) {
  const auto hello = ReadHello(HelloPayload(Purpose::kList, 7));
  ASSERT_TRUE(hello.has_value());
  EXPECT_EQ(hello->version, 7);
  EXPECT_EQ(hello->purpose, Purpose::kList);
  EXPECT_FALSE(ReadHello("GET / HTTP/1.0").has_value());
  EXPECT_FALSE(ReadHello(std::string(kGreeting)).has_value());  // no version after it
}

TEST(WatchCellsTest, ChangedCellsCarryOneFrameToTheNext) {
  struct Case {
    const char* name;
    Frame before;
    Frame after;
  };
  // In "runs with gaps" cell 5 must also go back to a blank, cells 10 and 12 have one unchanged
  // cell between them, and 40 and 41 touch.
  const Case cases[] = {
      {"nothing changed", FrameWith({}), FrameWith({})},
      {"first and last cell", FrameWith({}), FrameWith({{0, 'A'}, {1999, 'Z'}})},
      {"runs with gaps", FrameWith({{5, 'x'}}), FrameWith({{10, 'a'}, {12, 'b'}, {40, 'c'}, {41, 'd'}})},
      {"cursor only", FrameWith({}), FrameWith({}, 24)},
  };
  for (const Case& test : cases) {
    Frame got = test.before;
    EXPECT_TRUE(ApplyCells(CellsPayload(test.before, test.after), got)) << test.name;
    EXPECT_EQ(got, test.after) << test.name;
  }
  // One changed cell must not cost anything near the 4000 bytes of a whole screen.
  EXPECT_LT(CellsPayload(FrameWith({}), FrameWith({{100, 'q'}})).size(), 16u);
}

TEST(WatchCellsTest, PayloadsOfTheWrongFormAreRefused) {
  Frame frame = FrameWith({});
  const struct {
    const char* name;
    // The lengths are given because the payloads hold zero bytes, at which a plain literal would
    // end. The first run starts at 0x07D0, which is 2000, one past the last cell. The second
    // announces 5 cells, 10 bytes, with only 5 bytes left. The cursor row 0x19 is 25, one below
    // the last row, 24.
    std::string payload;
  } cases[] = {
      {"empty", ""},
      {"run past the last cell", std::string("\x07\xD0\x00\x01xx\x00\x00\x01", 9)},
      {"run longer than its bytes", std::string("\x00\x00\x00\x05xx\x00\x00\x01", 9)},
      {"cursor off the screen", std::string("\x19\x00\x01", 3)},
      {"half a run header", std::string("\x00\x00\x00\x00\x00\x01", 6)},
  };
  for (const auto& test : cases) EXPECT_FALSE(ApplyCells(test.payload, frame)) << test.name;
  EXPECT_FALSE(ApplyScreen(std::string(100, 'x'), frame));
  Frame whole;
  EXPECT_TRUE(ApplyScreen(ScreenPayload(FrameWith({{7, 'k'}}, 3)), whole));
  // The target began as a default Frame, so a screen payload needs no earlier frame to build on.
  EXPECT_EQ(whole, FrameWith({{7, 'k'}}, 3));
}

TEST(WatchFrameTest, TheCursorShowsOnlyWhenItsShapeAndPlaceSaySo) {
  VideoHardware video;
  video.cursorRow = 24;
  video.cursorColumn = 79;
  // Row 24, column 79 is the last place on the screen and still counts as visible.
  EXPECT_TRUE(FrameOf(video).cursorShown);
  video.cursorShape = 0x2000;
  EXPECT_FALSE(FrameOf(video).cursorShown);
  video.cursorShape = kDefaultCursorShape;
  video.cursorRow = 25;  // below the screen, after the last line was written
  EXPECT_FALSE(FrameOf(video).cursorShown);
  video.mode = kMonoTextMode;
  video.mono[0] = 'M';
  // In the mono mode the cells come from the mono buffer instead of the colour one.
  EXPECT_EQ(FrameOf(video).cells[0], 'M');
}

TEST(WatchNodeTest, FieldsReadBackAndKeysTooButNothingElse) {
  // The value "Ann = Lee" holds an equals sign of its own, which must not split the field wrongly.
  const NodeFields fields = {{"caller", "Ann = Lee"}, {"node", "node1"}, {"speed", "0"}};
  EXPECT_EQ(ReadNode(NodePayload(fields)), fields);
  const auto key = ReadKey(KeyPayload(KeyEvent{0, 0x40}));
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->scanCode, 0x40);
  EXPECT_FALSE(ReadKey("abc").has_value());
  EXPECT_EQ(NodeLabel("node1"), "node1");
  EXPECT_EQ(NodeLabel("3"), "node 3");
}

}  // namespace
}  // namespace pc::linux_host::watch
