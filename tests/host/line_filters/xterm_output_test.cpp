// The door's bytes as a UTF-8 xterm is sent them: each upper-half byte as the UTF-8 of its CP437 glyph,
// escape sequences and control bytes unchanged, and the mends that make an xterm show the door's
// screens as its ANSI.SYS-style local screen does.
#include "host/line_filters/xterm_output.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pc/text/cp437.h"

namespace pc {
namespace {

// One XtermOutput takes all the writes, so its column and any half-sent sequence carry from one to
// the next. Each call starts with a new one, in column 1.
std::string Translate(const std::vector<std::string>& writes) {
  XtermOutput output;
  std::string wire;
  for (const std::string& write : writes) output.Translate(write, wire);
  return wire;
}

TEST(XtermOutputTest, EveryByteGoesOutAsItsGlyphOrUnchanged) {
  for (int code = 0; code < 256; ++code) {
    const std::string byte(1, static_cast<char>(code));
    std::string expected;
    switch (code) {
      case 0x08: case 0x7F: expected = ""; break;  // nothing to erase in column 1
      // From column 1 the next tab stop is column 9, hence eight spaces.
      case 0x09: expected = std::string(8, ' '); break;
      case 0x0C: expected = "\x1b[2J\x1b[H"; break;
      default: expected = Cp437TextToUtf8(byte);
    }
    EXPECT_EQ(Translate({byte}), expected) << "byte " << code;
  }
}

TEST(XtermOutputTest, TheMenuBoxIsDrawnInUnicodeBoxCharacters) {
  EXPECT_EQ(Translate({"\xC9\xCD\xBB\xBA\xC8\xBD"}), "╔═╗║╚╜");
  EXPECT_EQ(Translate({"\xB0\xB1\xB2\xDB \x82\x9E\xE1\xFE"}), "░▒▓█ é₧ß■");
}

TEST(XtermOutputTest, ARunOfGlyphsGoesOutAsEachGlyphWithTheLineEndedAfterColumn80) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 500; ++i) {
    // Every third character is from 0x20 to 0x7E, the rest from 0x80 to 0xFF. No control byte or
    // 0x7F can turn up, so each character takes exactly one column and the line end depends on the
    // count alone.
    const int code = i % 3 == 0 ? 0x20 + i % 95 : 0x80 + i % 128;  // ASCII and the upper half mixed
    text += static_cast<char>(code);
    expected += Cp437TextToUtf8(std::string(1, static_cast<char>(code)));
    // The line end follows the 80th character at once and does not wait for the 81st: with 500
    // characters it comes six times, the last after number 480.
    if ((i + 1) % 80 == 0) expected += "\r\n";
  }
  EXPECT_EQ(Translate({text}), expected);
  // The cut after 123 characters falls 43 columns into the second line, so the next line end is
  // right only if the column outlives the write.
  EXPECT_EQ(Translate({text.substr(0, 123), text.substr(123)}), expected);
}

TEST(XtermOutputTest, TextWrittenWholeGoesOutAsWrittenOneByteAtATime) {
  // Runs of glyphs and of a sequence's parameters are taken a run at a time: where a run ends must
  // not change what goes out.
  const std::vector<std::string> pieces = {"plain text ", "\xC9\xCD\xCD\xBB", "\x1b[1;34m", "\x1b[0;5;1;37;41m",
                                           "\r\n", "\t", "\b", "\x1b[2J", "\x1b[12;70H", "\x1b[3C", "\x1b[s",
                                           "\x1b[u", "\x1bx", "\f", std::string(90, '\xB1'), "\x1b[1;", "3"};
  // A fixed seed, and mt19937 gives the same numbers on every platform, so a failing text number
  // means the same text in each run.
  std::mt19937 random(7);
  for (int text = 0; text < 50; ++text) {
    std::string bytes;
    // The pieces "\x1b[1;" and "3" end in the middle of a sequence, so whatever is drawn next
    // continues it or breaks it off. Such joins are hard to list by hand.
    for (int i = 0; i < 60; ++i) bytes += pieces[random() % pieces.size()];
    std::vector<std::string> oneAtATime;
    for (const char c : bytes) oneAtATime.emplace_back(1, c);
    // The two ways are compared only with each other; what the right bytes are is settled by the
    // table below.
    EXPECT_EQ(Translate({bytes}), Translate(oneAtATime)) << "text " << text;
  }
}

// Each string in writes is one call to Translate, while wire is the output of all of them joined.
struct MendCase {
  const char* name;
  std::vector<std::string> writes;
  std::string wire;
};

class XtermOutputMendTest : public ::testing::TestWithParam<MendCase> {};

TEST_P(XtermOutputMendTest, SendsWhatTheCallerNeeds) { EXPECT_EQ(Translate(GetParam().writes), GetParam().wire); }

// One character short of the full line and exactly a full line: the two sides of the wrap.
const std::string k79(79, 'x');
const std::string k80(80, 'x');

// Most rows show the tracked column through what a later byte does. A tab at column 77 has four
// columns left, so four spaces fill 77 to 80 and the line ends. After "\x1b[78C" the column is 79,
// "ab" fills the line, and the moves back stop at column 1, where the backspace sends nothing.
// Writes of 50 and 40 characters wrap after 30 of the second and leave 10. A backspace erases by
// itself, so the door's own "\b \b" comes out as two erasures with a space between. Strings with a
// NUL are given their length, 11 and 13, or they would end there.
INSTANTIATE_TEST_SUITE_P(
    Cases, XtermOutputMendTest,
    ::testing::Values(
        MendCase{"ColoursAndPositionsPassUnchanged", {"\x1b[0;1;33;40m\x1b[5;20H\x1b[K\x1b[2A"},
                 "\x1b[0;1;33;40m\x1b[5;20H\x1b[K\x1b[2A"},
        MendCase{"ClearIsFollowedByHome", {"ab\x1b[2Jc"}, "ab\x1b[2J\x1b[Hc"},
        MendCase{"ClearSplitAcrossWrites", {"\x1b", "[2", "J"}, "\x1b[2J\x1b[H"},
        MendCase{"OtherErasesAreNoClear", {"\x1b[J\x1b[0;2J"}, "\x1b[J\x1b[0;2J"},
        MendCase{"FormFeedClearsAndHomes", {"ab\x0c"}, "ab\x1b[2J\x1b[H"},
        MendCase{"BackspaceErases", {"ab\x08"}, "ab\b \b"},
        MendCase{"DeleteErasesAsBackspaceDoes", {"ab\x7f"}, "ab\b \b"},
        MendCase{"BackspaceInColumnOneDoesNothing", {"a\x08\x08" "b"}, "a\b \bb"},
        MendCase{"BackspaceAfterCarriageReturnDoesNothing", {"ab\r\x08"}, "ab\r"},
        MendCase{"EraseSequenceOfTheDoorStillErasesOnce", {"ab\b \b"}, "ab\b \b \b \b"},
        MendCase{"TabWritesSpacesToTheNextStop", {"abc\td"}, "abc     d"},
        MendCase{"TabFromAStop", {"12345678\t|"}, "12345678        |"},
        MendCase{"TabNearTheEndWrapsAsThePcDoes", {"\x1b[1;77H\t|"}, "\x1b[1;77H    \r\n|"},
        MendCase{"LineEndsAtOnceAfterColumn80", {k80 + "y"}, k80 + "\r\ny"},
        MendCase{"EightyCharactersThenLineEndLeaveAnEmptyLine", {k80 + "\r\n"}, k80 + "\r\n\r\n"},
        MendCase{"SeventyNineCharactersDoNotWrap", {k79 + "\r\n"}, k79 + "\r\n"},
        MendCase{"TheColumnCarriesAcrossWrites", {k79.substr(0, 50), k79.substr(0, 40)}, k80 + "\r\n" + k79.substr(0, 10)},
        MendCase{"PositionSetsTheColumn", {"\x1b[3;78H\xC4\xC4\xC4"}, "\x1b[3;78H───\r\n"},
        MendCase{"RowOnlyPositionIsColumnOne", {"abc\x1b[4H\x08"}, "abc\x1b[4H"},
        MendCase{"ForwardAndBackMoveTheColumn", {"\x1b[78Cab\x1b[5D\x1b[D\x08"},
                 "\x1b[78Cab\r\n\x1b[5D\x1b[D"},
        MendCase{"SavedColumnComesBack", {"abc\x1b[s\r\x1b[u\x08"}, "abc\x1b[s\r\x1b[u\b \b"},
        MendCase{"GlyphsCountOneColumnEach", {"\x1b[1;79H\xBA\xBA\xBA"}, "\x1b[1;79H║║\r\n║"},
        MendCase{"OtherControlBytesDoNotMoveTheColumn", {std::string("\x1b[1;80H\x07\x01\x00x", 11)},
                 std::string("\x1b[1;80H\x07\x01\x00x\r\n", 13)},
        MendCase{"EscapeThatBeginsNoSequencePasses", {"\x1b" "7a\x1b\x1b[2J"}, "\x1b" "7a\x1b\x1b[2J\x1b[H"}),
    [](const ::testing::TestParamInfo<MendCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace pc
