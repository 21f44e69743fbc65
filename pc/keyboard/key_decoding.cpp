/*
 * Turns ncurses key codes, single characters and the bytes after an ESC into PC key events, using
 * constant tables and no state between calls. A caller collecting bytes after an ESC asks
 * ClassifyControlSequence after each one whether to go on. A whole sequence is looked up by
 * DecodeControlSequence; a broken or abandoned one goes to DecodeAsTyped, which falls back on the
 * Alt and character decoders. An empty result means that the input has no PC key.
 */
#include "pc/keyboard/key_decoding.h"

#include <curses.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "pc/keyboard/scan_codes.h"
#include "pc/text/ascii.h"
#include "pc/text/cp437.h"

namespace pc::linux_host {

namespace {

constexpr int kFunctionKeysInGroup = 10;
// terminfo numbers shifted and controlled function keys after the twelve plain ones.
constexpr int kShiftedFunctionKeyBase = 12;
constexpr int kControlFunctionKeyBase = 24;

struct KeyCodeScan {
  int keyCode;
  std::uint8_t scanCode;
};

// Several key codes share a scan code, since terminfo may name the same key as a cursor key, a
// keypad corner or an editing key.
constexpr std::array<KeyCodeScan, 17> kCursorKeys = {{
    {KEY_HOME, scan::kHome},     {KEY_FIND, scan::kHome},    {KEY_A1, scan::kHome},
    {KEY_UP, scan::kUp},         {KEY_PPAGE, scan::kPageUp}, {KEY_A3, scan::kPageUp},
    {KEY_LEFT, scan::kLeft},     {KEY_B2, scan::kKeypadCentre}, {KEY_RIGHT, scan::kRight},
    {KEY_END, scan::kEnd},       {KEY_SELECT, scan::kEnd},   {KEY_C1, scan::kEnd},
    {KEY_DOWN, scan::kDown},     {KEY_NPAGE, scan::kPageDown}, {KEY_C3, scan::kPageDown},
    {KEY_IC, scan::kInsert},     {KEY_DC, scan::kDelete},
}};

constexpr char32_t kControlSequenceIntroducer = U'[';
constexpr char32_t kSingleShiftThree = U'O';
constexpr char32_t kFirstFinalByte = 0x40;
constexpr char32_t kLastFinalByte = 0x7E;
constexpr char32_t kFirstParameterByte = 0x20;  // intermediate bytes, then parameter bytes
constexpr char32_t kLastParameterByte = 0x3F;
// The limit counts the opening '[' as well, so a 17th character makes the sequence broken. Without
// it, endless parameter bytes would stay unfinished for ever.
constexpr std::size_t kLongestControlSequence = 16;  // far beyond any key's

// The common sequences of the cursor and function keys, in the forms of xterm, the VT220 and the
// Linux console (and PuTTY, which sends all of them), as they come after ESC.
struct SequenceScan {
  // Held without the ESC and compared as a whole, so a sequence with extra parameters, such as
  // "[1;5A", matches no entry.
  std::u32string_view sequence;
  std::uint8_t scanCode;
};
constexpr std::array<SequenceScan, 42> kKeySequences = {{
    {U"[1~", scan::kHome},    {U"[7~", scan::kHome},    {U"[H", scan::kHome},     {U"OH", scan::kHome},
    {U"[4~", scan::kEnd},     {U"[8~", scan::kEnd},     {U"[F", scan::kEnd},      {U"OF", scan::kEnd},
    {U"[2~", scan::kInsert},  {U"[3~", scan::kDelete},  {U"[5~", scan::kPageUp},  {U"[6~", scan::kPageDown},
    {U"[A", scan::kUp},       {U"OA", scan::kUp},       {U"[B", scan::kDown},     {U"OB", scan::kDown},
    {U"[C", scan::kRight},    {U"OC", scan::kRight},    {U"[D", scan::kLeft},     {U"OD", scan::kLeft},
    {U"[11~", scan::kF1},     {U"[12~", scan::kF2},       {U"[13~", scan::kF3},       {U"[14~", scan::kF4},
    {U"[15~", scan::kF5},       {U"[17~", scan::kF6},     {U"[18~", scan::kF7},     {U"[19~", scan::kF8},
    {U"[20~", scan::kF9},     {U"[21~", scan::kF10},    {U"[23~", scan::kF11},      {U"[24~", scan::kF12},
    {U"OP", scan::kF1},       {U"OQ", scan::kF2},         {U"OR", scan::kF3},         {U"OS", scan::kF4},
    {U"[[A", scan::kF1},      {U"[[B", scan::kF2},        {U"[[C", scan::kF3},        {U"[[D", scan::kF4},
    {U"[[E", scan::kF5},        {U"[Z", scan::kShiftTab},
}};

// The key rows whose Alt scan codes run in order.
struct AltRow {
  // The order of the characters matters, as the index of each is added to firstScan: 'd' is at
  // index 2 of its row and gives kAltA + 2.
  std::string_view keys;
  std::uint8_t firstScan;
};
constexpr std::array<AltRow, 4> kAltRows = {{
    {"qwertyuiop", scan::kAltQ},
    {"asdfghjkl", scan::kAltA},
    {"zxcvbnm", scan::kAltZ},
    {"1234567890", scan::kAlt1},
}};

// Character 0 marks an extended key, which its scan code alone identifies.
KeyEvent Extended(std::uint8_t scanCode) { return KeyEvent{0, scanCode}; }
KeyEvent Character(std::uint8_t character) { return KeyEvent{character, 0}; }

// F1 to F12, and Shift- and Ctrl-F1 to F10 as terminfo numbers them (F13 up, F25 up).
std::optional<KeyEvent> DecodeFunctionKey(int number) {
  if (number >= 1 && number <= kFunctionKeysInGroup) {
    return Extended(static_cast<std::uint8_t>(scan::kF1 + number - 1));
  }
  if (number == 11) return Extended(scan::kF11);
  if (number == 12) return Extended(scan::kF12);
  // F13 gives 13 - 12 = 1, which is Shift-F1, and F22 gives Shift-F10. F23 and F24 fall between
  // the two groups and give nothing.
  const int shifted = number - kShiftedFunctionKeyBase;
  if (shifted >= 1 && shifted <= kFunctionKeysInGroup) {
    return Extended(static_cast<std::uint8_t>(scan::kShiftF1 + shifted - 1));
  }
  // F25 gives 25 - 24 = 1, which is Ctrl-F1; from F35 up there is no key.
  const int controlled = number - kControlFunctionKeyBase;
  if (controlled >= 1 && controlled <= kFunctionKeysInGroup) {
    return Extended(static_cast<std::uint8_t>(scan::kCtrlF1 + controlled - 1));
  }
  return std::nullopt;
}

bool IsFinalByte(char32_t character) { return character >= kFirstFinalByte && character <= kLastFinalByte; }

bool IsParameterByte(char32_t character) {
  return character >= kFirstParameterByte && character <= kLastParameterByte;
}

// The classification of a control sequence whose final byte is due at position finalAt.
ControlSequence ClassifyFixedLength(std::u32string_view afterEscape, std::size_t finalAt) {
  // With finalAt 1, "O" is unfinished, "OH" is whole and "OHx" is broken, being one character too
  // long.
  if (afterEscape.size() <= finalAt) return ControlSequence::kUnfinished;
  return afterEscape.size() == finalAt + 1 && IsFinalByte(afterEscape.back()) ? ControlSequence::kWhole
                                                                             : ControlSequence::kBroken;
}

}  // namespace

bool OpensControlSequence(char32_t character) {
  return character == kControlSequenceIntroducer || character == kSingleShiftThree;
}

ControlSequence ClassifyControlSequence(std::u32string_view afterEscape) {
  if (afterEscape.empty() || !OpensControlSequence(afterEscape.front())) return ControlSequence::kBroken;
  // SS3 takes one final byte; so do the Linux console's function keys, after "[[".
  if (afterEscape.front() == kSingleShiftThree) return ClassifyFixedLength(afterEscape, 1);
  // This must come before the general scan: the second '[' is itself in the range of final bytes,
  // so "[[A" would be taken as whole after "[[".
  if (afterEscape.starts_with(U"[[")) return ClassifyFixedLength(afterEscape, 2);
  if (afterEscape.size() > kLongestControlSequence) return ControlSequence::kBroken;
  const std::u32string_view between = afterEscape.substr(1);
  // The first byte that is no parameter byte decides: it must be a final byte and the last one
  // given. "[1~" is whole at '~', "[1~x" is broken, and "[1" runs out of bytes and is unfinished.
  for (std::size_t at = 0; at < between.size(); ++at) {
    if (IsParameterByte(between[at])) continue;
    return at + 1 == between.size() && IsFinalByte(between[at]) ? ControlSequence::kWhole : ControlSequence::kBroken;
  }
  return ControlSequence::kUnfinished;
}

std::optional<KeyEvent> DecodeControlSequence(std::u32string_view afterEscape) {
  const auto* found = std::find_if(kKeySequences.begin(), kKeySequences.end(),
                                   [afterEscape](const SequenceScan& key) { return key.sequence == afterEscape; });
  if (found == kKeySequences.end()) return std::nullopt;
  return Extended(found->scanCode);
}

std::vector<KeyEvent> DecodeAsTyped(std::u32string_view afterEscape) {
  std::vector<KeyEvent> keys;
  if (afterEscape.empty()) return {Character(ascii::kEscape)};
  // For "[1" the '[' has no Alt key, so the keys are ESC, '[' and '1'. A lone "O" becomes Alt-O,
  // although it could also have opened a sequence.
  if (const auto alt = DecodeAltCharacter(afterEscape.front())) {
    keys.push_back(*alt);
  } else {
    keys.push_back(Character(ascii::kEscape));
    if (const auto key = DecodeCharacter(afterEscape.front())) keys.push_back(*key);
  }
  // Characters without a CP437 code are left out, and the others keep their order.
  for (const char32_t character : afterEscape.substr(1)) {
    if (const auto key = DecodeCharacter(character)) keys.push_back(*key);
  }
  return keys;
}

std::optional<KeyEvent> DecodeKeyCode(int keyCode) {
  // KEY_F(n) is KEY_F0 + n, so the subtraction gives back the function key's number.
  if (keyCode >= KEY_F(1) && keyCode <= KEY_F(63)) return DecodeFunctionKey(keyCode - KEY_F0);
  if (keyCode == KEY_ENTER) return Character(ascii::kCarriageReturn);
  if (keyCode == KEY_BACKSPACE) return Character(ascii::kBackspace);
  if (keyCode == KEY_BTAB) return Extended(scan::kShiftTab);
  const auto* found = std::find_if(kCursorKeys.begin(), kCursorKeys.end(),
                                   [keyCode](const KeyCodeScan& key) { return key.keyCode == keyCode; });
  if (found != kCursorKeys.end()) return Extended(found->scanCode);
  return std::nullopt;
}

std::optional<KeyEvent> DecodeCharacter(char32_t character) {
  // Tested first because a plain event with character 0 would look like an extended key without a
  // scan code.
  if (character == 0) return Extended(scan::kCtrl2);
  if (character == ascii::kDelete) return Character(ascii::kBackspace);
  const std::optional<std::uint8_t> code = UnicodeToCp437(character);
  if (!code) return std::nullopt;
  return Character(*code);
}

std::optional<KeyEvent> DecodeAltCharacter(char32_t character) {
  if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
  // The range check also protects the narrowing to char below: U+0164 would otherwise be cut to
  // 0x64 and taken for 'd'. Capitals are lowered before it because the rows hold small letters
  // only.
  if (character < '0' || character > 'z') return std::nullopt;
  for (const AltRow& row : kAltRows) {
    const auto position = row.keys.find(static_cast<char>(character));
    if (position != std::string_view::npos) {
      // '0' stands last in its row, at index 9, and so gives kAlt1 + 9.
      return Extended(static_cast<std::uint8_t>(row.firstScan + position));
    }
  }
  return std::nullopt;
}

}  // namespace pc::linux_host
