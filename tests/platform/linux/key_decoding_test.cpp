// Keys from the sysop's terminal, as ncurses decodes them, into what the PC keyboard gives.
#include "platform/linux/key_decoding.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace pc::linux_host {
namespace {

// Checks three decoders that turn terminal input into a PC character and scan code: one for
// ncurses key codes, one for Unicode characters and one for the character that follows an Escape.
// A key that has a character carries scan code 0, and an extended key carries character 0 with its
// scan code. Input with no PC counterpart must give an empty optional. The tables and the single
// tests share ExpectKey for the comparison.
struct Expected {
  std::uint8_t character;
  std::uint8_t scanCode;
};

// The assertion returns from this helper when there is no key, so the lines below never read an
// empty optional. It does not end the calling test, which goes on to its next check.
void ExpectKey(const std::optional<KeyEvent>& key, Expected expected) {
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->character, expected.character);
  EXPECT_EQ(key->scanCode, expected.scanCode);
}

struct KeyCodeCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters and
  // digits.
  const char* name;
  int keyCode;
  Expected key;
};

class KeyCodeTest : public ::testing::TestWithParam<KeyCodeCase> {};

TEST_P(KeyCodeTest, GivesThePcKey) { ExpectKey(DecodeKeyCode(GetParam().keyCode), GetParam().key); }

// F1 to F10 run on from 0x3B, so F10 is 0x3B + 9 = 0x44, but F11 and F12 lie apart at 0x85 and
// 0x86. ncurses numbers shifted keys onward in twelves: 13 is Shift-F1, and 34 = 24 + 10 is
// Ctrl-F10. Backspace and Enter give a character, not a scan code.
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
  EXPECT_FALSE(DecodeKeyCode(KEY_MOUSE).has_value());
  EXPECT_FALSE(DecodeKeyCode(KEY_F(23)).has_value());  // Shift-F11 has no scan code of its own here
}

struct CharacterCase {
  char32_t character;
  Expected key;
};

class CharacterTest : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(CharacterTest, GivesThePcKey) { ExpectKey(DecodeCharacter(GetParam().character), GetParam().key); }

// Delete and backspace both become 8. NUL is the exception among the characters: it arrives as an
// extended key with scan code 0x03. Characters beyond ASCII become their CP437 byte, such as 0x82
// for é.
INSTANTIATE_TEST_SUITE_P(Characters, CharacterTest,
                         ::testing::Values(CharacterCase{U'\r', {13, 0}}, CharacterCase{U'\x7F', {8, 0}},
                                           CharacterCase{U'\b', {8, 0}}, CharacterCase{U'\x1B', {27, 0}},
                                           CharacterCase{U'\x03', {3, 0}}, CharacterCase{U'q', {'q', 0}},
                                           CharacterCase{U'Q', {'Q', 0}}, CharacterCase{U'\0', {0, 0x03}},
                                           CharacterCase{U'é', {0x82, 0}}, CharacterCase{U'½', {0xAB, 0}},
                                           CharacterCase{U'░', {0xB0, 0}}));

// No substitute such as a question mark may be given; the second character also lies beyond 16
// bits.
TEST(KeyDecodingTest, CharactersWithoutACp437CodeAreDropped) {
  EXPECT_FALSE(DecodeCharacter(U'€').has_value());
  EXPECT_FALSE(DecodeCharacter(U'\U0001F600').has_value());
}

// The codes follow the rows of the keyboard, not the alphabet: q to p are 0x10 to 0x19, a starts
// the next row at 0x1E and z the last at 0x2C. The digits run from 0x78 for 1 to 0x81 for 0, which
// comes last. Upper and lower case give the same key.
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
    ASSERT_TRUE(key.has_value()) << static_cast<char>(letter);
    EXPECT_EQ(key->character, 0);
    // A set drops duplicates, so two letters sharing a code would leave fewer than 26 entries.
    codes.insert(key->scanCode);
  }
  EXPECT_EQ(codes.size(), 26u);
}

// An Escape followed by [ opens many terminal sequences, so it must not be taken for Alt with a
// key.
TEST(KeyDecodingTest, EscapeBeforeAnythingElseIsNoAltKey) {
  EXPECT_FALSE(DecodeAltCharacter(U'[').has_value());
  EXPECT_FALSE(DecodeAltCharacter(U';').has_value());
  EXPECT_FALSE(DecodeAltCharacter(U'\x1B').has_value());
  EXPECT_FALSE(DecodeAltCharacter(U'é').has_value());
}

}  // namespace
}  // namespace pc::linux_host
