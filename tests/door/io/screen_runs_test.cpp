// The local screen takes text a run at a time (glyphs a row at a time, colours set at once outside a
// sequence, scrolls made once for a burst of lines). Varied ANSI text written whole must leave the
// same cells, cursor and colour as the same bytes written one at a time with the screen looked at
// after each, which makes every scroll in memory at once; and the door's mirrored writes must leave
// the screen the caller's bytes leave when the interpreter takes them one at a time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "door/caller_info.h"
#include "door/door_call.h"
#include "door/door_fixture.h"
#include "door/io/ansi_interpreter.h"
#include "door/io/door_output.h"
#include "machines/sim_machine.h"
#include "pc/screen/console.h"
#include "pc/screen/video.h"
#include "support/case_name.h"

namespace reeltrove::testing {
namespace {

namespace console = pc::console;

const std::string ESC = "\x1b";

// Text as a door and its files send it: plain runs of any length (CP437 glyphs above 127 too), line
// ends, the controls the interpreter acts on, colour and cursor sequences, a lone ESC now and then.
class VariedAnsi {
 public:
  explicit VariedAnsi(unsigned seed) : random_(seed) {}

  std::string Piece() {
    switch (Below(16)) {
      case 0: case 1: case 2: case 3: return Plain(1 + Below(Chance(4) ? 240 : 60));
      case 4: case 5: return "\r\n";
      case 6: return Chance(2) ? "\n" : "\r";
      case 7: return std::string(1, "\b\t\x7f"[Below(3)]);
      case 8: return std::string(Chance(2) ? "\0" : "\f", 1);
      case 9: case 10: return ESC + "[0;" + (Chance(2) ? "5;" : "") + (Chance(2) ? "1;" : "") +
                              std::to_string(30 + Below(8)) + ";" + std::to_string(40 + Below(8)) + "m";
      case 11: return ESC + "[" + std::to_string(Below(5)) + "ABCD"[Below(4)];
      case 12: return ESC + "[" + std::to_string(1 + Below(26)) + ";" + std::to_string(1 + Below(82)) + "H";
      case 13: return ESC + (Chance(2) ? "[K" : Chance(2) ? "[s" : "[u");
      case 14: return Chance(8) ? ESC + "[2J" : ESC + "[1;";  // a sequence a later piece ends
      default: return ESC + std::string(1, static_cast<char>('a' + Below(26)));
    }
  }

  std::string Text(int pieces) {
    std::string text;
    for (int i = 0; i < pieces; ++i) text += Piece();
    return text;
  }

  // The text cut into writes of varied lengths, as the door's writes come.
  std::vector<std::string> Writes(const std::string& text) {
    std::vector<std::string> writes;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t length = 1 + Below(Chance(3) ? 2000 : 40);
      writes.push_back(text.substr(at, length));
      at += length;
    }
    return writes;
  }

  unsigned Below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
  bool Chance(unsigned oneIn) { return Below(oneIn) == 0; }

 private:
  std::string Plain(unsigned length) {
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
      const unsigned glyph = Chance(8) ? 128 + Below(128) : ' ' + Below(95);  // not DEL
      text += static_cast<char>(glyph);
    }
    return text;
  }

  std::mt19937 random_;
};

struct Screen {
  pc::VideoMemory cells;
  int x, y;
  std::uint8_t attribute;
  bool operator==(const Screen&) const = default;
};

struct WindowCase {
  const char* name;
  console::WindowRect window;
};

class ScreenRunsTest : public DoorTest, public ::testing::WithParamInterface<WindowCase> {
 protected:
  // A fresh screen in the case's window, the cursor at its top left, no sequence pending.
  void Start() {
    pc::ResetVideo();
    console::Reset();
    TheCall.ansiPending.clear();
    const console::WindowRect& w = GetParam().window;
    console::Window(w.left, w.top, w.right, w.bottom);
    console::SetTextAttr(0x1E);
  }

  static Screen Now() {
    const pc::VideoMemory& cells = pc::ActiveScreen();
    return Screen{cells, console::WhereX(), console::WhereY(), console::TextAttr()};
  }

  // The bytes one at a time, the screen looked at after each.
  static void ByteByByte(const std::string& text) {
    for (const char c : text) {
      LocalWrite(std::string_view(&c, 1));
      (void)pc::Video();
    }
  }
};

TEST_P(ScreenRunsTest, WholeWritesLeaveTheCellsOfByteByByte) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    VariedAnsi varied(seed);
    const std::string text = varied.Text(300);
    Start();
    for (const std::string& write : varied.Writes(text)) LocalWrite(write);
    const Screen whole = Now();
    Start();
    ByteByByte(text);
    EXPECT_TRUE(whole == Now()) << "seed " << seed;
  }
}

TEST_P(ScreenRunsTest, MirroredWritesLeaveTheScreenOfTheCallersBytes) {
  MakeRemoteCall();
  CallerInfo.GraphicsMode = 1;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    VariedAnsi varied(seed);
    Start();
    CallerBytes();
    for (int i = 0; i < 200; ++i) {
      switch (varied.Below(4)) {
        case 0: DoorWriteLn(varied.Piece()); break;
        case 1: DoorWrite(varied.Piece()); break;
        case 2: DoorSetColor(static_cast<int>(varied.Below(16)), static_cast<int>(varied.Below(16))); break;
        default: DoorWriteLn(varied.Text(3)); break;
      }
    }
    const Screen mirrored = Now();
    const std::string sent = CallerBytes();
    Start();
    ByteByByte(sent);
    EXPECT_TRUE(mirrored == Now()) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenRunsTest,
                         ::testing::Values(WindowCase{"AboveTheStatusRows", {1, 1, 80, 23}},
                                           WindowCase{"WholeScreen", {1, 1, 80, 25}},
                                           WindowCase{"Narrow", {5, 3, 60, 20}},
                                           WindowCase{"OneRow", {10, 12, 30, 12}}),
                         testsupport::NameFromName());

}  // namespace
}  // namespace reeltrove::testing
