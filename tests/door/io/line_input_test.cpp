// Line input: what is stored, what is echoed to the caller, Backspace, the 255-character limit,
// and control characters taken as text.
#include "door/io/line_input.h"

#include <gtest/gtest.h>

#include <string>

#include "door/io/door_input.h"
#include "door/io/door_io_fixture.h"
#include "machines/sim_machine.h"

namespace reeltrove::testing {
namespace {

const std::string kLineEnd = "\x1b[0;37;40m\r\n\x1b[0;37;40m";

class LineInputTest : public DoorIoTest {
 protected:
  // Types the keys, reads one line, and keeps what the caller was sent.
  std::string ReadTyped(const std::string& keys) {
    machine.keyboard.Type(keys);
    std::string line = "untouched";
    EXPECT_EQ(RunInDoor([&] { DoorReadLine(line); }), 0);
    echo = CallerBytes();
    return line;
  }
  std::string echo;
};

struct LineCase {
  const char* name;
  std::string keys;
  std::string line;
  std::string echo;  // before the line end
};

class LineInputCases : public LineInputTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineInputCases, StoresAndEchoes) {
  const LineCase& c = GetParam();
  EXPECT_EQ(ReadTyped(c.keys), c.line);
  EXPECT_EQ(echo, c.echo + kLineEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LineInputCases,
    ::testing::Values(
        LineCase{"EnterAlone", "\r", "", ""},
        LineCase{"Letters", "foo.zip\r", "foo.zip", "foo.zip"},
        LineCase{"BackspaceErasesTheLastCharacter", "fox\bo.zip\r", "foo.zip", "fox\bo.zip"},
        LineCase{"BackspaceOnNothingEchoesNothing", "\babc\b\b\b\b\r", "", "abc\b\b\b"},
        LineCase{"ControlCharactersAreText", std::string("a\n\t\x1b\x7f" "b\r"), std::string("a\n\t\x1b\x7f" "b"),
                 std::string("a\n\t\x1b\x7f" "b")}),
    [](const auto& test) { return std::string(test.param.name); });

// From a terminal of today an arrow, a function key or Esc arrives as one ESC (see
// pc::CallerKeysFilter): nothing stored, nothing echoed. On a serial port it stays text (above).
TEST_F(LineInputTest, OnATerminalLineAKeyWithoutCharacterIsLeftOut) {
  NoteKeysFromTerminal(true);
  EXPECT_EQ(ReadTyped("LHA\x1b\x1b" "213\x1b\r"), "LHA213");
  EXPECT_EQ(echo, "LHA213" + kLineEnd);
}

TEST_F(LineInputTest, KeepsAtMost255CharactersButEchoesThemAll) {
  const std::string typed = std::string(255, 'a') + "bcd";
  EXPECT_EQ(ReadTyped(typed + "\r"), std::string(255, 'a'));
  EXPECT_EQ(echo, typed + kLineEnd);
}

TEST_F(LineInputTest, BackspaceAfterTheLimitMakesRoomAgain) {
  EXPECT_EQ(ReadTyped(std::string(256, 'a') + "\bz\r"), std::string(254, 'a') + "z");
}

TEST_F(LineInputTest, EchoShowsOnTheLocalScreenInTheCurrentColour) {
  pc::console::SetTextAttr(5);
  ReadTyped("abx\bc\r");
  EXPECT_TRUE(pc::sim::ScreenText(1).starts_with("abc "));
  EXPECT_EQ(pc::sim::CellAttr(1, 1), 5);
  EXPECT_EQ(pc::console::WhereY(), 2);
}

TEST_F(LineInputTest, ACallThatEndsDuringInputLeavesTheLineUnwritten) {
  machine.keyboard.Type("abc");
  std::string line = "untouched";
  EXPECT_EQ(RunInDoor([&] { DoorReadLine(line); }), 0);
  EXPECT_EQ(line, "untouched");
}

}  // namespace
}  // namespace reeltrove::testing
