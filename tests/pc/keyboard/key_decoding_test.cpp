// Keys from the sysop's terminal, as ncurses decodes them, into what the PC keyboard gives.
#include "pc/keyboard/key_decoding.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pc::linux_host {
namespace {

// Checks the functions that turn terminal input into a KeyEvent: ncurses key codes, single
// characters, characters typed after ESC, and longer control sequences after ESC. In each expected
// key at least one field is 0: a key that gives text has scan code 0, an extended key has
// character 0. Input that the PC keyboard cannot give yields an empty optional. A control sequence
// is first classified as unfinished, whole or broken; a whole one is decoded as one key or
// dropped, and DecodeAsTyped turns other input back into the keys typed. The functions are called
// directly, without a terminal or a reader.
struct Expected {
  std::uint8_t character;
  std::uint8_t scanCode;
};

// The presence check is fatal so that an empty optional is not dereferenced. It leaves only this
// function, and the calling test goes on with its next key.
void ExpectKey(const std::optional<KeyEvent>& key, Expected expected) {
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->character, expected.character);
  EXPECT_EQ(key->scanCode, expected.scanCode);
}

struct KeyCodeCase {
  const char* name;
  int keyCode;
  Expected key;
};

class KeyCodeTest : public ::testing::TestWithParam<KeyCodeCase> {};

TEST_P(KeyCodeTest, GivesThePcKey) { ExpectKey(DecodeKeyCode(GetParam().keyCode), GetParam().key); }

// The function key numbers go on past F12 by modifier, twelve at a time: Shift-F1 is 13, Ctrl-F1
// is 25, and so Ctrl-F10 is 25 + 9 = 34. The scan codes are not one run: F1 to F10 take 0x3B to
// 0x44, but F11 and F12 are 0x85 and 0x86, so they cannot be computed from the F10 code. Backspace
// and the keypad's Enter come as key codes too, yet have to give the characters 8 and 13 like
// their plain forms.
INSTANTIATE_TEST_SUITE_P(
    ExtendedKeys, KeyCodeTest,
    ::testing::Values(KeyCodeCase{"F1", KEY_F(1), {0, 0x3B}}, KeyCodeCase{"F6", KEY_F(6), {0, 0x40}},
                      KeyCodeCase{"F7", KEY_F(7), {0, 0x41}}, KeyCodeCase{"F9", KEY_F(9), {0, 0x43}},
                      KeyCodeCase{"F10", KEY_F(10), {0, 0x44}}, KeyCodeCase{"F11", KEY_F(11), {0, 0x85}},
                      KeyCodeCase{"F12", KEY_F(12), {0, 0x86}}, KeyCodeCase{"ShiftF1", KEY_F(13), {0, 0x54}},
                      KeyCodeCase{"CtrlF10", KEY_F(34), {0, 0x67}}, KeyCodeCase{"Home", KEY_HOME, {0, 0x47}},
                      KeyCodeCase{"Find", KEY_FIND, {0, 0x47}}, KeyCodeCase{"Up", KEY_UP, {0, 0x48}},
                      KeyCodeCase{"PageUp", KEY_PPAGE, {0, 0x49}}, KeyCodeCase{"Left", KEY_LEFT, {0, 0x4B}},
                      KeyCodeCase{"Right", KEY_RIGHT, {0, 0x4D}}, KeyCodeCase{"End", KEY_END, {0, 0x4F}},
                      KeyCodeCase{"Down", KEY_DOWN, {0, 0x50}}, KeyCodeCase{"PageDown", KEY_NPAGE, {0, 0x51}},
                      KeyCodeCase{"Insert", KEY_IC, {0, 0x52}}, KeyCodeCase{"Delete", KEY_DC, {0, 0x53}},
                      KeyCodeCase{"ShiftTab", KEY_BTAB, {0, 0x0F}}, KeyCodeCase{"Backspace", KEY_BACKSPACE, {8, 0}},
                      KeyCodeCase{"KeypadEnter", KEY_ENTER, {13, 0}}),
    [](const ::testing::TestParamInfo<KeyCodeCase>& param) { return std::string(param.param.name); });

TEST(KeyDecodingTest, KeysThePcLacksAreDropped) {
  // A key code without a PC key gives an empty optional, not a KeyEvent of two zeros, so callers
  // have to test the result before they use it.
  EXPECT_FALSE(DecodeKeyCode(KEY_MOUSE).has_value());
  EXPECT_FALSE(DecodeKeyCode(KEY_F(23)).has_value());  // Shift-F11 has no scan code of its own here
}

struct CharacterCase {
  const char* name;
  char32_t character;
  Expected key;
};

class CharacterTest : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(CharacterTest, GivesThePcKey) { ExpectKey(DecodeCharacter(GetParam().character), GetParam().key); }

// DEL and BS both become 8, because terminals differ in which of the two their Backspace key
// sends. NUL cannot go out as character 0 with scan code 0, which would tell the program nothing;
// it becomes the extended key 0x03. Characters beyond ASCII change from their Unicode value to
// their CP437 byte, as é does from U+00E9 to 0x82.
INSTANTIATE_TEST_SUITE_P(Characters, CharacterTest,
                         ::testing::Values(CharacterCase{"CarriageReturn", U'\r', {13, 0}},
                                           CharacterCase{"Delete", U'\x7F', {8, 0}},
                                           CharacterCase{"Backspace", U'\b', {8, 0}},
                                           CharacterCase{"Escape", U'\x1B', {27, 0}},
                                           CharacterCase{"CtrlC", U'\x03', {3, 0}},
                                           CharacterCase{"SmallQ", U'q', {'q', 0}},
                                           CharacterCase{"CapitalQ", U'Q', {'Q', 0}},
                                           CharacterCase{"Nul", U'\0', {0, 0x03}},
                                           CharacterCase{"EAcute", U'é', {0x82, 0}},
                                           CharacterCase{"OneHalf", U'½', {0xAB, 0}},
                                           CharacterCase{"LightShade", U'░', {0xB0, 0}}),
                         [](const ::testing::TestParamInfo<CharacterCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(KeyDecodingTest, CharactersWithoutACp437CodeAreDropped) {
  EXPECT_FALSE(DecodeCharacter(U'€').has_value());
  // This one lies above U+FFFF: a lookup that cut the value to sixteen bits would search for
  // U+F600 instead.
  EXPECT_FALSE(DecodeCharacter(U'\U0001F600').has_value());
}

// The codes follow the keys' places on the keyboard, not the alphabet: q to p run from 0x10 to
// 0x19, a to l from 0x1E to 0x26, z to m from 0x2C to 0x32. The tests take the ends of each row.
// The digits start at 0x78 for 1 and end at 0x81 for 0, which stands after 9. Capital and small
// letters give the same key.
TEST(KeyDecodingTest, AltLettersGiveThePcScanCodes) {
  ExpectKey(DecodeAltCharacter(U'd'), {0, 0x20});
  ExpectKey(DecodeAltCharacter(U'D'), {0, 0x20});
  ExpectKey(DecodeAltCharacter(U'q'), {0, 0x10});
  ExpectKey(DecodeAltCharacter(U'p'), {0, 0x19});
  ExpectKey(DecodeAltCharacter(U'a'), {0, 0x1E});
  ExpectKey(DecodeAltCharacter(U'l'), {0, 0x26});
  ExpectKey(DecodeAltCharacter(U'z'), {0, 0x2C});
  ExpectKey(DecodeAltCharacter(U'm'), {0, 0x32});
  ExpectKey(DecodeAltCharacter(U'1'), {0, 0x78});
  ExpectKey(DecodeAltCharacter(U'0'), {0, 0x81});
}

TEST(KeyDecodingTest, EveryAltLetterHasItsOwnScanCode) {
  std::set<std::uint8_t> codes;
  for (char32_t letter = U'a'; letter <= U'z'; ++letter) {
    const auto key = DecodeAltCharacter(letter);
    // The cast makes the message show the letter, which a char32_t would not print as.
    ASSERT_TRUE(key.has_value()) << static_cast<char>(letter);
    EXPECT_EQ(key->character, 0);
    codes.insert(key->scanCode);
  }
  // Equal codes fall together in the set, so 26 entries mean that no two letters share one.
  EXPECT_EQ(codes.size(), 26u);
}

TEST(KeyDecodingTest, EscapeBeforeAnythingElseIsNoAltKey) {
  // The bracket must have no Alt key, since it opens control sequences. With the others an empty
  // result means that ESC was a key of its own.
  EXPECT_FALSE(DecodeAltCharacter(U'[').has_value());
  EXPECT_FALSE(DecodeAltCharacter(U';').has_value());
  EXPECT_FALSE(DecodeAltCharacter(U'\x1B').has_value());
  EXPECT_FALSE(DecodeAltCharacter(U'é').has_value());
}

// Sequences of keys that terminfo does not know for the terminal in use (TERM=xterm in tmux or
// PuTTY), as they come after ESC.
struct SequenceCase {
  const char* name;
  std::u32string_view sequence;
  // There is no field for the character, because each sequence in the table stands for an extended
  // key, with character 0.
  std::uint8_t scanCode;
};

class ControlSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ControlSequenceTest, IsWholeAndGivesThePcKey) {
  // Both steps are checked because a reader decodes only what is whole: a sequence taken for
  // unfinished would keep it waiting for more input.
  EXPECT_EQ(ClassifyControlSequence(GetParam().sequence), ControlSequence::kWhole);
  ExpectKey(DecodeControlSequence(GetParam().sequence), {0, GetParam().scanCode});
}

// One key comes in several spellings, depending on the terminal: Home is [1~, [7~, [H or OH. The
// numbers before the tilde have gaps, so they cannot be counted through: F5 is 15 but F6 is 17,
// and F10 is 21 but F11 is 23.
INSTANTIATE_TEST_SUITE_P(
    CursorAndFunctionKeys, ControlSequenceTest,
    ::testing::Values(SequenceCase{"HomeVt220", U"[1~", 0x47}, SequenceCase{"HomeRxvt", U"[7~", 0x47},
                      SequenceCase{"HomeCsi", U"[H", 0x47}, SequenceCase{"HomeSs3", U"OH", 0x47},
                      SequenceCase{"EndVt220", U"[4~", 0x4F}, SequenceCase{"EndRxvt", U"[8~", 0x4F},
                      SequenceCase{"EndCsi", U"[F", 0x4F}, SequenceCase{"EndSs3", U"OF", 0x4F},
                      SequenceCase{"Insert", U"[2~", 0x52}, SequenceCase{"Delete", U"[3~", 0x53},
                      SequenceCase{"PageUp", U"[5~", 0x49}, SequenceCase{"PageDown", U"[6~", 0x51},
                      SequenceCase{"UpCsi", U"[A", 0x48}, SequenceCase{"DownSs3", U"OB", 0x50},
                      SequenceCase{"RightCsi", U"[C", 0x4D}, SequenceCase{"LeftSs3", U"OD", 0x4B},
                      SequenceCase{"F1Vt220", U"[11~", 0x3B}, SequenceCase{"F5Vt220", U"[15~", 0x3F},
                      SequenceCase{"F6Vt220", U"[17~", 0x40}, SequenceCase{"F10Vt220", U"[21~", 0x44},
                      SequenceCase{"F11Vt220", U"[23~", 0x85}, SequenceCase{"F12Vt220", U"[24~", 0x86},
                      SequenceCase{"F1Ss3", U"OP", 0x3B}, SequenceCase{"F4Ss3", U"OS", 0x3E},
                      SequenceCase{"F1Linux", U"[[A", 0x3B}, SequenceCase{"F5Linux", U"[[E", 0x3F},
                      SequenceCase{"ShiftTab", U"[Z", 0x0F}),
    [](const ::testing::TestParamInfo<SequenceCase>& param) { return std::string(param.param.name); });

TEST(KeyDecodingTest, ControlSequencesAreReadUpToTheirFinalByte) {
  EXPECT_TRUE(OpensControlSequence(U'['));
  EXPECT_TRUE(OpensControlSequence(U'O'));
  // Only the capital O opens a sequence; the small one after ESC can be taken as an Alt key at
  // once.
  EXPECT_FALSE(OpensControlSequence(U'o'));
  EXPECT_FALSE(OpensControlSequence(U'd'));
  // A second bracket would by itself pass for a final byte, but the Linux console sends F1 as [[A,
  // so one more character has to be awaited.
  for (const std::u32string_view unfinished : {U"[", U"[1", U"[1;5", U"[[", U"O", U"[200"}) {
    EXPECT_EQ(ClassifyControlSequence(unfinished), ControlSequence::kUnfinished);
  }
  // Whole speaks of the form only: none of these five has a PC key.
  for (const std::u32string_view whole : {U"[1;5C", U"[200~", U"[?1h", U"Ox", U"[[Z"}) {
    EXPECT_EQ(ClassifyControlSequence(whole), ControlSequence::kWhole);
  }
  // A control character, a character beyond ASCII, or a digit where only a letter may follow
  // breaks a sequence. The last text holds nothing but allowed digits and is broken by its length,
  // so endless input cannot keep a sequence open.
  for (const std::u32string_view broken :
       {U"[1\x1B", U"[1\r", U"O1", U"O\x1B", U"[[1", U"[1é", U"[1111111111111111"}) {
    EXPECT_EQ(ClassifyControlSequence(broken), ControlSequence::kBroken);
  }
}

TEST(KeyDecodingTest, ControlSequencesWithoutAPcKeyAreDropped) {
  // A modifier is not ignored: [1;5C is Ctrl with the right arrow and must not pass for the plain
  // arrow. 16 and 25 fall in the gaps of the function key numbers.
  for (const std::u32string_view sequence : {U"[1;5C", U"[200~", U"[16~", U"[25~", U"[?1h", U"Ox", U"[[Z"}) {
    EXPECT_FALSE(DecodeControlSequence(sequence).has_value());
  }
}

TEST(KeyDecodingTest, WhatIsNoWholeSequenceStaysTheKeysTyped) {
  // Pairs of int compare and print as plain numbers, so a failure shows the codes, not raw
  // characters.
  const auto typed = [](std::u32string_view afterEscape) {
    std::vector<std::pair<int, int>> keys;
    for (const KeyEvent& key : DecodeAsTyped(afterEscape)) keys.emplace_back(key.character, key.scanCode);
    return keys;
  };
  using Keys = std::vector<std::pair<int, int>>;
  // The bracket has no Alt key, so ESC stays a key of its own and the rest follows as text. O also
  // opens sequences but does have an Alt key, so ESC and O on their own join into one key.
  EXPECT_EQ(typed(U"["), (Keys{{27, 0}, {'[', 0}}));
  EXPECT_EQ(typed(U"[1"), (Keys{{27, 0}, {'[', 0}, {'1', 0}}));
  EXPECT_EQ(typed(U"O"), (Keys{{0, 0x18}}));  // Alt-O
  EXPECT_EQ(typed(U""), (Keys{{27, 0}}));
}

}  // namespace
}  // namespace pc::linux_host
