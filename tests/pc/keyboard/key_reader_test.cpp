// The stateful key reader, read by read: ESC alone, Alt keys, control sequences whole, cut short
// by the escape delay or broken by a byte they cannot hold, and key codes among them.
#include "pc/keyboard/key_reader.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "pc/keyboard/scan_codes.h"
#include "pc/text/ascii.h"

namespace pc::linux_host {
namespace {

// One read as ncurses gives it.
struct Read {
  int status;
  // The default is for reads that carry no character, such as kNothing.
  unsigned character = 0;
};

Read Char(char32_t character) { return Read{OK, static_cast<unsigned>(character)}; }
// With this status ncurses marks the value as a key code. The status has to travel along, because
// the same number could also be a character.
Read KeyCode(int keyCode) { return Read{KEY_CODE_YES, static_cast<unsigned>(keyCode)}; }
// Nothing came: now, or within the escape delay.
const Read kNothing{ERR};

// The reads of a test, in order, whoever asks for them; a read past the end is nothing.
class ScriptedInput : public KeyInput {
 public:
  // The reads are copied, so that using them up leaves the test parameter as it was.
  explicit ScriptedInput(const std::vector<Read>& reads) : reads_(reads.begin(), reads.end()) {}
  int ReadNow(unsigned& character) override { return Next(character); }
  int ReadSoon(unsigned& character) override { return Next(character); }
  bool Finished() const { return reads_.empty(); }

 private:
  int Next(unsigned& character) {
    // The character is not written here, so a reader has to look at the status before it uses the
    // value.
    if (reads_.empty()) return ERR;
    const Read read = reads_.front();
    reads_.pop_front();
    character = read.character;
    return read.status;
  }
  std::deque<Read> reads_;
};

KeyEvent Character(std::uint8_t character) { return KeyEvent{character, 0}; }
KeyEvent Extended(std::uint8_t scanCode) { return KeyEvent{0, scanCode}; }
const KeyEvent kEsc = Character(ascii::kEscape);

// Puts the keys into one text, such as "{27,0x00} {91,0x00} ", so that a single comparison covers
// both fields, the order and the number of keys, and a failure is readable.
std::string Shown(const std::vector<KeyEvent>& keys) {
  std::string text;
  for (const KeyEvent& key : keys) {
    // The longest text, "{255,0xFF} ", takes 11 characters and the closing NUL, so 16 are enough.
    char one[16];
    std::snprintf(one, sizeof one, "{%u,0x%02X} ", key.character, key.scanCode);
    text += one;
  }
  return text;
}

struct ReaderCase {
  const char* name;
  std::vector<Read> reads;
  std::vector<KeyEvent> keys;
  int resizes = 0;
};

class KeyReaderTest : public ::testing::TestWithParam<ReaderCase> {};

// The program asks for keys until the terminal has sent nothing more, as its busy wait does.
TEST_P(KeyReaderTest, GivesThePcKeys) {
  ScriptedInput input(GetParam().reads);
  int resizes = 0;
  KeyReader reader(input, [&resizes] { ++resizes; });
  std::vector<KeyEvent> keys;
  // The loop goes by the script and not by the keys, since some cases give no key at all. Each
  // call has to use up at least one read, or the loop would not end. No further call follows once
  // the last read is taken, so ReadAvailable must settle a held ESC before it returns: in EscAlone
  // it asks for one more read, gets nothing, and gives ESC.
  while (!input.Finished()) {
    reader.ReadAvailable();
    while (!reader.Empty()) keys.push_back(reader.Take());
  }
  EXPECT_EQ(Shown(keys), Shown(GetParam().keys));
  EXPECT_EQ(resizes, GetParam().resizes);
}

// After ESC the reader holds back what it gets until the next read decides. An unknown but whole
// sequence gives nothing, while one cut short gives back its characters: ESC [ 1 and then silence
// are three keys. The read that breaks a sequence is not lost and is judged afresh, so ESC [ ESC d
// gives ESC, the bracket and Alt-D. A key code is never part of a sequence; what was held goes out
// before it, which keeps the order typed. A resize reaches the callback and gives no key.
INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyReaderTest,
    ::testing::Values(
        ReaderCase{"PlainCharacters", {Char('a'), Char(0x7F), Char('\r')},
                   {Character('a'), Character(ascii::kBackspace), Character('\r')}},
        ReaderCase{"EscAlone", {Char(ascii::kEscape)}, {kEsc}},
        ReaderCase{"EscThenNothingThenALetter", {Char(ascii::kEscape), kNothing, Char('d')}, {kEsc, Character('d')}},
        ReaderCase{"EscTwice", {Char(ascii::kEscape), Char(ascii::kEscape)}, {kEsc, kEsc}},
        ReaderCase{"AltD", {Char(ascii::kEscape), Char('d')}, {Extended(scan::kAltD)}},
        ReaderCase{"AltCapitalD", {Char(ascii::kEscape), Char('D')}, {Extended(scan::kAltD)}},
        ReaderCase{"AltQ", {Char(ascii::kEscape), Char('q')}, {Extended(scan::kAltQ)}},
        ReaderCase{"AltOne", {Char(ascii::kEscape), Char('1')}, {Extended(scan::kAlt1)}},
        ReaderCase{"EscThenASignHasNoAltKey", {Char(ascii::kEscape), Char('#')}, {kEsc, Character('#')}},
        ReaderCase{"HomeByCsi", {Char(ascii::kEscape), Char('['), Char('H')}, {Extended(scan::kHome)}},
        ReaderCase{"HomeByVt220", {Char(ascii::kEscape), Char('['), Char('1'), Char('~')}, {Extended(scan::kHome)}},
        ReaderCase{"F1BySs3", {Char(ascii::kEscape), Char('O'), Char('P')}, {Extended(scan::kF1)}},
        ReaderCase{"F1ByLinuxConsole", {Char(ascii::kEscape), Char('['), Char('['), Char('A')},
                   {Extended(scan::kF1)}},
        ReaderCase{"F6ThenALetter", {Char(ascii::kEscape), Char('['), Char('1'), Char('7'), Char('~'), Char('x')},
                   {Extended(scan::kF6), Character('x')}},
        ReaderCase{"UnknownSequenceDropped", {Char(ascii::kEscape), Char('['), Char('9'), Char('9'), Char('~')}, {}},
        ReaderCase{"SequenceCutShortByTheDelay", {Char(ascii::kEscape), Char('['), Char('1'), kNothing, Char('z')},
                   {kEsc, Character('['), Character('1'), Character('z')}},
        ReaderCase{"SequenceBrokenByEnter", {Char(ascii::kEscape), Char('['), Char('1'), Char('\r')},
                   {kEsc, Character('['), Character('1'), Character('\r')}},
        ReaderCase{"SequenceBrokenByEsc", {Char(ascii::kEscape), Char('['), Char(ascii::kEscape), Char('d')},
                   {kEsc, Character('['), Extended(scan::kAltD)}},
        ReaderCase{"KeyCodeInsideASequence", {Char(ascii::kEscape), Char('['), KeyCode(KEY_F(1))},
                   {kEsc, Character('['), Extended(scan::kF1)}},
        ReaderCase{"KeyCodeAfterEsc", {Char(ascii::kEscape), KeyCode(KEY_UP)}, {kEsc, Extended(scan::kUp)}},
        ReaderCase{"KeyCodesAlone", {KeyCode(KEY_F(6)), KeyCode(KEY_HOME)},
                   {Extended(scan::kF6), Extended(scan::kHome)}},
        ReaderCase{"ResizeIsNoKey", {KeyCode(KEY_RESIZE), Char('a')}, {Character('a')}, 1}),
    [](const ::testing::TestParamInfo<ReaderCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pc::linux_host
