// Chat as the caller and the local screen see it: the entry and exit texts, the colour before every
// character on both sides, the word wrap on both screens, Enter, the caller's Esc, the order of
// the two sides, the sysop keys inside the chat, the status refresh, a hang-up, and both screens
// put back afterwards.
#include "door/caller_bytes.h"
#include "door/sysop/chat.h"
#include "door/sysop/remote_menu_fixture.h"

#include <gtest/gtest.h>

#include <string>

#include "door/call_fixture.h"
#include "door/door_fixture.h"
#include "door/io/door_input.h"
#include "door/io/door_output.h"
#include "door/io/status_line.h"
#include "machines/sim_machine.h"
#include "pc/keyboard/keyboard.h"
#include "pc/program/halt.h"
#include "pc/screen/console.h"
#include "pc/screen/video.h"
#include "support/case_name.h"

namespace reeltrove::testing {
namespace {

namespace console = pc::console;
using pc::sim::CellAttr;
using pc::sim::ScreenText;

const std::string kEsc = "\x1b";


const std::string kEntry = kLightMagenta + Line("", kLightMagenta) + Line("Chat mode entered..........", kLightMagenta) + Line("", kLightMagenta);
const std::string kExit = kLightMagenta + Line("", kLightMagenta) + Line("Chat mode ended..........", kLightMagenta);

// A remote call in graphics mode that has shown "Menu" in cyan at the top of a cleared screen.
class ChatTest : public RemoteMenuTest {
 protected:

  // What the caller receives when the chat ends: the exit text, then the screen of before.
  static std::string PutBack() {
    return kExit + kCyan + kEsc + "[2J" + kCyan + "Menu" + kGrey + Repeat(22 * 80 + 78 - 4, ' ') + kCyan + " \b" + kEsc +
           "[1;5H";
  }

  // F10 and then the keys typed, inside a key request; returns what the request then returned.
  std::uint8_t ChatFromKeyRequest(const std::string& keys) {
    machine.keyboard.Press(pc::scan::kF10);
    machine.keyboard.Type(keys);
    return DoorReadKey();
  }
};

TEST_F(ChatTest, SysopTypingGoesOutInWhiteAndTheScreensComeBack) {
  EXPECT_EQ(ChatFromKeyRequest("hi\x1bQ"), 'Q');

  EXPECT_EQ(CallerBytes(), kEntry + kWhite + "h" + kWhite + "i" + kWhite + PutBack());
  EXPECT_EQ(machine.clock.delays, std::vector<std::uint32_t>{1000});
  EXPECT_FALSE(CallerInfo.ChatActive);
  EXPECT_EQ(ScreenText(1), "Menu" + Repeat(76, ' '));
  for (int row = 2; row <= 23; ++row) ASSERT_EQ(ScreenText(row), Repeat(80, ' ')) << "row " << row;
  EXPECT_NE(ScreenText(24).find("Joe Caller"), std::string::npos);
  EXPECT_EQ(CellAttr(1, 24), kStatusAttribute);
  EXPECT_EQ(console::WhereX(), 5);
  EXPECT_EQ(console::WhereY(), 1);
  EXPECT_EQ(console::TextAttr(), 3);
}

// The typed characters as they go out: each one after the sysop's colour.
std::string SysopTyped(const std::string& text) {
  std::string bytes;
  for (char c : text) bytes += kWhite + c;
  return bytes;
}

TEST_F(ChatTest, ChatTextShowsLocallyInItsColours) {
  machine.keyboard.Press(pc::scan::kF10);
  machine.keyboard.Type("hi");
  machine.keyboard.Press(pc::scan::kF9);  // ends the door inside the chat, with the chat screen left
  EXPECT_EQ(pc::RunProgram([] { DoorReadKey(); }), 0);
  EXPECT_EQ(ScreenText(1), "Menu" + Repeat(76, ' '));
  EXPECT_EQ(ScreenText(2), "Chat mode entered.........." + Repeat(53, ' '));
  EXPECT_EQ(CellAttr(1, 2), 13);
  EXPECT_EQ(ScreenText(4).substr(0, 3), "hi ");
  EXPECT_EQ(CellAttr(1, 4), 15);
  EXPECT_EQ(console::WhereX(), 3);
  EXPECT_EQ(console::WhereY(), 4);
}

TEST_F(ChatTest, EnterGivesALineEndAndAnEmptyLine) {
  machine.keyboard.Type("a\r\x1b");
  ChatMode();
  EXPECT_EQ(CallerBytes(), kEntry + SysopTyped("a") + kWhite + Line("", kWhite) + Line("", kWhite) + kWhite + PutBack());
}

TEST_F(ChatTest, WrapMovesTheUnfinishedWordToTheNextLineOnBothScreens) {
  const std::string line = Repeat(74, 'x') + " abcd";  // columns 1-79
  machine.keyboard.Press(pc::scan::kF10);
  machine.keyboard.Type(line + "e");
  machine.keyboard.Press(pc::scan::kF9);
  pc::RunProgram([] { DoorReadKey(); });

  const std::string moved = "\b \b\b \b\b \b\b \b" + Line(" ", kWhite) + "abcd";
  EXPECT_EQ(CallerBytes(), kEntry + SysopTyped(line) + kWhite + moved + "e" + kWhite);
  EXPECT_EQ(ScreenText(4), Repeat(74, 'x') + Repeat(6, ' '));
  EXPECT_EQ(ScreenText(5), "abcde" + Repeat(75, ' '));
  EXPECT_EQ(CellAttr(1, 5), 15);
  EXPECT_EQ(console::WhereX(), 6);
  EXPECT_EQ(console::WhereY(), 5);
}

struct WrapCase {
  const char* name;
  std::string typed;  // from column 1 of the chat's first line
  std::string firstRow, secondRow;
};

class ChatWrapTest : public ChatTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(ChatWrapTest, LeavesTheRowsAsTheConsoleWrapsThem) {
  machine.keyboard.Press(pc::scan::kF10);
  machine.keyboard.Type(GetParam().typed);
  machine.keyboard.Press(pc::scan::kF9);
  pc::RunProgram([] { DoorReadKey(); });
  EXPECT_EQ(ScreenText(4), GetParam().firstRow);
  EXPECT_EQ(ScreenText(5), GetParam().secondRow);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChatWrapTest,
    ::testing::Values(
        // No space in columns 2-79 (column 1 never counts as a break): the word runs on.
        WrapCase{"RunWithoutSpaces", " " + Repeat(78, 'x') + "yz", " " + Repeat(78, 'x') + "y", "z" + Repeat(79, ' ')},
        // A space typed in column 80 is written without the wrap check.
        WrapCase{"SpaceInLastColumn", "ab " + Repeat(76, 'x') + " z", "ab " + Repeat(76, 'x') + " ",
                 "z" + Repeat(79, ' ')},
        // The break is the rightmost space: a one-letter word moves on alone.
        WrapCase{"OneLetterWord", "a b" + Repeat(74, 'x') + " aq", "a b" + Repeat(74, 'x') + "   ",
                 "aq" + Repeat(78, ' ')}),
    [](const ::testing::TestParamInfo<WrapCase>& c) { return std::string(c.param.name); });

// The caller's typing as it goes out: each character after the caller's colour.
std::string CallerTyped(const std::string& text) {
  std::string bytes;
  for (char c : text) bytes += kLightCyan + c;
  return bytes;
}

// The caller's side of the chat: bytes arrive on the line while the sysop types nothing; the
// sysop's F9 a second later ends the door inside the chat, with its screen left as it was.
class CallerChatTest : public ChatTest {
 protected:
  void CallerTypes(const std::string& bytes) {
    machine.keyboard.Press(pc::scan::kF10);
    machine.com1.Push(bytes);
    machine.keyboard.PressAt(machine.clock.NowMs() + 1000, pc::scan::kF9);
    pc::RunProgram([] { DoorReadKey(); });
  }
};

TEST_F(CallerChatTest, CallerTypingShowsInLightCyanOnBothSides) {
  CallerTypes("hi");
  EXPECT_EQ(CallerBytes(), kEntry + CallerTyped("hi") + kWhite);
  EXPECT_EQ(ScreenText(4).substr(0, 3), "hi ");
  EXPECT_EQ(CellAttr(1, 4), 11);
  EXPECT_EQ(CellAttr(2, 4), 11);
}

TEST_F(CallerChatTest, CallersEnterGivesALineEndAndAnEmptyLine) {
  CallerTypes("a\rb");
  EXPECT_EQ(CallerBytes(), kEntry + CallerTyped("a") + kLightCyan + Line("", kLightCyan) + Line("", kLightCyan) +
                               CallerTyped("b") + kWhite);
  EXPECT_EQ(ScreenText(5), Repeat(80, ' '));
  EXPECT_EQ(ScreenText(6).substr(0, 2), "b ");
}

// The caller's Esc goes out as a character and does not end the chat. Locally it begins a
// sequence, which the colour sent before the next character cuts short: the Esc shows as its glyph.
TEST_F(CallerChatTest, CallersEscIsWrittenAndTheChatGoesOn) {
  CallerTypes("\x1b[5Cx");
  EXPECT_EQ(CallerBytes(), kEntry + CallerTyped("\x1b[5Cx") + kWhite);
  EXPECT_EQ(ScreenText(4).substr(0, 6), "\x1b[5Cx ");
  for (int column = 1; column <= 5; ++column) EXPECT_EQ(CellAttr(column, 4), 11) << column;
}

// From a terminal of today a key without a character arrives as one ESC: the chat leaves it out.
TEST_F(CallerChatTest, OnATerminalLineTheCallersKeyWithoutCharacterIsLeftOut) {
  NoteKeysFromTerminal(true);
  CallerTypes("a\x1b" "b");
  EXPECT_EQ(CallerBytes(), kEntry + CallerTyped("a") + CallerTyped("b") + kWhite);
}

// Without colours nothing comes between the caller's Esc and what follows it, so on the local
// screen the caller's sequence takes effect: here the cursor moves five columns on.
TEST_F(CallerChatTest, InPlainModeTheCallersEscBeginsALocalSequence) {
  CallerInfo.GraphicsMode = 0;
  CallerTypes("\x1b[5Cx");
  EXPECT_EQ(CallerBytes(), "\r\nChat mode entered..........\r\n\r\n\x1b[5Cx");
  EXPECT_EQ(ScreenText(4).substr(0, 7), "     x ");
}

TEST_F(CallerChatTest, WrapMovesTheCallersUnfinishedWordOnBothScreens) {
  const std::string line = Repeat(74, 'x') + " abcd";  // columns 1-79
  CallerTypes(line + "e");
  const std::string moved = "\b \b\b \b\b \b\b \b" + Line(" ", kLightCyan) + "abcd";
  EXPECT_EQ(CallerBytes(), kEntry + CallerTyped(line) + kLightCyan + moved + "e" + kWhite);
  EXPECT_EQ(ScreenText(4), Repeat(74, 'x') + Repeat(6, ' '));
  EXPECT_EQ(ScreenText(5), "abcde" + Repeat(75, ' '));
  EXPECT_EQ(CellAttr(1, 5), 11);
}

// Each pass takes one local key, then one modem character; the sysop's Esc ends the pass it is
// taken in, so the caller's next character stays unread.
TEST_F(ChatTest, EachPassTakesOneLocalKeyThenOneModemCharacter) {
  machine.keyboard.Type("ab\x1b");
  machine.com1.Push("xyz");
  machine.com1.DeliverAll();
  ChatMode();
  EXPECT_EQ(CallerBytes(),
            kEntry + kWhite + "a" + kLightCyan + "x" + kWhite + "b" + kLightCyan + "y" + kWhite + PutBack());
  EXPECT_EQ(ComReadChar(), 'z');
}

TEST_F(ChatTest, F10InsideTheChatDoesNothing) {
  machine.keyboard.Press(pc::scan::kF10);
  machine.keyboard.Press(pc::scan::kF10);
  machine.keyboard.Type("a\x1bQ");
  EXPECT_EQ(DoorReadKey(), 'Q');
  EXPECT_EQ(CallerBytes(), kEntry + kWhite + SysopTyped("a") + kWhite + PutBack());
}

TEST_F(ChatTest, SysopKeysWorkInsideTheChat) {
  machine.keyboard.Press(pc::scan::kF7);
  machine.keyboard.Press(pc::scan::kHome);
  machine.keyboard.Type("\x1b");
  ChatMode();
  EXPECT_EQ(CallerInfo.MinutesLeft, 65);
  EXPECT_TRUE(CallerInfo.SysopHelpShown);
  EXPECT_EQ(ScreenText(24).substr(1, 19), "[F6] Take 5 Minutes");
}

struct RefreshCase {
  std::int64_t endAfterMs;
  bool refreshed;
};

class ChatRefreshTest : public ChatTest, public ::testing::WithParamInterface<RefreshCase> {};

// With nobody typing, the status rows are drawn again once more than 60 seconds have passed.
TEST_P(ChatRefreshTest, StatusRowsRedrawnOnceAMinute) {
  for (int i = 23 * 160; i < pc::kVideoBytes; i += 2) pc::Video().colour[static_cast<std::size_t>(i)] = 'Z';
  machine.keyboard.Press(pc::scan::kF10);
  machine.keyboard.PressAt(machine.clock.NowMs() + GetParam().endAfterMs, pc::scan::kF9);
  pc::RunProgram([] { DoorReadKey(); });
  EXPECT_EQ(ScreenText(24).substr(65, 14) == "Time On  :   1", GetParam().refreshed) << ScreenText(24);
}

INSTANTIATE_TEST_SUITE_P(Edges, ChatRefreshTest,
                         ::testing::Values(RefreshCase{60900, false}, RefreshCase{61000, true}),
                         [](const ::testing::TestParamInfo<RefreshCase>& test) {
                           return "EndAfter" + std::to_string(test.param.endAfterMs) + "Ms";
                         });

TEST_F(ChatTest, PlainModeSendsTextOnlyAndLeavesTheCursorWhereTheReplayEnded) {
  CallerInfo.GraphicsMode = 0;
  machine.keyboard.Type("hi\x1b");
  ChatMode();
  EXPECT_EQ(CallerBytes(), "\r\nChat mode entered..........\r\n\r\nhi\r\nChat mode ended..........\r\n\f" "Menu" +
                               Repeat(22 * 80 + 78 - 4, ' ') + " \b");
  EXPECT_EQ(ScreenText(1), "Menu" + Repeat(76, ' '));
  EXPECT_EQ(console::WhereX(), 79);
  EXPECT_EQ(console::WhereY(), 23);
}

TEST_F(ChatTest, LocalLogonChatsOnTheLocalScreenOnly) {
  CallerInfo.BaudRate = 0;
  machine.keyboard.Press(pc::scan::kF10);
  machine.keyboard.Type("hi");
  machine.keyboard.Press(pc::scan::kF9);
  pc::RunProgram([] { DoorReadKey(); });
  EXPECT_EQ(CallerBytes(), "");
  EXPECT_EQ(ScreenText(4).substr(0, 3), "hi ");
}

class ChatCallTest : public CallTest {};

// A whole call: the sysop's F10 at the menu, then the caller hangs up during the chat.
TEST_F(ChatCallTest, HangUpDuringTheChatEndsTheDoorWithoutAMessage) {
  SetUpCall(true, 2400);
  machine.keyboard.PressAt(machine.clock.NowMs() + 1000, pc::scan::kF10);
  const std::int64_t hangUp = machine.clock.NowMs() + 5000;
  machine.com1.HangUpAt(hangUp);
  machine.keyboard.PressAt(hangUp + 60000, pc::scan::kF9);  // ends a chat that missed the hang-up
  EXPECT_EQ(Run(), 0);
  EXPECT_LE(machine.clock.NowMs(), hangUp + machine.clock.restStepMs);
  const std::string bytes = CallerBytes();
  const std::size_t entered = bytes.find("Chat mode entered");
  ASSERT_NE(entered, std::string::npos);
  // After the chat's opening lines, only the exit handling's closing colour.
  EXPECT_EQ(bytes.substr(entered), Line("Chat mode entered..........", kLightMagenta) + Line("", kLightMagenta) + kGrey);
  EXPECT_TRUE(machine.clock.delays.empty());
}

}  // namespace
}  // namespace reeltrove::testing
