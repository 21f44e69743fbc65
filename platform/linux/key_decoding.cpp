/*
 * Turns what ncurses read into key events by three routes: key codes, plain characters, and
 * characters that followed ESC. Each route is a lookup that keeps no state between calls, so the
 * caller decides which one applies. A result holds either a character with scan code 0, or
 * character 0 with a scan code; an empty result means the input has no key in these tables.
 */
#include "platform/linux/key_decoding.h"

#include <curses.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/linux/cp437.h"

namespace pc::linux_host {

namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr char32_t kDelete = 127;
constexpr std::uint8_t kCtrl2Scan = 0x03;  // what the PC gives for NUL
constexpr std::uint8_t kShiftTabScan = 0x0F;
constexpr std::uint8_t kKeypadCentreScan = 0x4C;
constexpr std::uint8_t kF11Scan = 0x85;
constexpr std::uint8_t kF12Scan = 0x86;
constexpr std::uint8_t kShiftF1Scan = 0x54;
constexpr std::uint8_t kCtrlF1Scan = 0x5E;
constexpr int kFunctionKeysInGroup = 10;
// terminfo numbers shifted and controlled function keys after the twelve plain ones.
constexpr int kShiftedFunctionKeyBase = 12;
constexpr int kControlFunctionKeyBase = 24;

struct KeyCodeScan {
  int keyCode;
  std::uint8_t scanCode;
};

// Several key codes share a scan code, because the keypad corners and the Find and Select keys
// stand in for Home, End and the page keys. Each key code has one row, so the order of rows is
// free.
constexpr std::array<KeyCodeScan, 17> kCursorKeys = {{
    {KEY_HOME, scan::kHome},     {KEY_FIND, scan::kHome},    {KEY_A1, scan::kHome},
    {KEY_UP, scan::kUp},         {KEY_PPAGE, scan::kPageUp}, {KEY_A3, scan::kPageUp},
    {KEY_LEFT, scan::kLeft},     {KEY_B2, kKeypadCentreScan}, {KEY_RIGHT, scan::kRight},
    {KEY_END, scan::kEnd},       {KEY_SELECT, scan::kEnd},   {KEY_C1, scan::kEnd},
    {KEY_DOWN, scan::kDown},     {KEY_NPAGE, scan::kPageDown}, {KEY_C3, scan::kPageDown},
    {KEY_IC, scan::kInsert},     {KEY_DC, scan::kDelete},
}};

// The PC's Alt scan codes follow the key rows: Q to P, A to L, Z to M, then 1 to 0.
struct AltRow {
  // A key's place in this string is its offset from firstScan, so the order of characters matters:
  // d is at 2 in the second row, which gives 0x1E + 2 = 0x20.
  std::string_view keys;
  std::uint8_t firstScan;
};
constexpr std::array<AltRow, 4> kAltRows = {{
    {"qwertyuiop", 0x10},
    {"asdfghjkl", 0x1E},
    {"zxcvbnm", 0x2C},
    {"1234567890", 0x78},
}};

KeyEvent Extended(std::uint8_t scanCode) { return KeyEvent{0, scanCode}; }
KeyEvent Character(std::uint8_t character) { return KeyEvent{character, 0}; }

// F1 to F12, and Shift- and Ctrl-F1 to F10 as terminfo numbers them (F13 up, F25 up).
std::optional<KeyEvent> DecodeFunctionKey(int number) {
  if (number >= 1 && number <= kFunctionKeysInGroup) {
    return Extended(static_cast<std::uint8_t>(scan::kF1 + number - 1));
  }
  // F11 and F12 have scan codes apart from the run of F1 to F10, so counting up from kF1 would not
  // reach them.
  if (number == 11) return Extended(kF11Scan);
  if (number == 12) return Extended(kF12Scan);
  // Number 13 becomes 1 and gives 0x54, number 22 becomes 10 and gives 0x5D; 23 and 24 fit neither
  // group and end as nothing.
  const int shifted = number - kShiftedFunctionKeyBase;
  if (shifted >= 1 && shifted <= kFunctionKeysInGroup) {
    return Extended(static_cast<std::uint8_t>(kShiftF1Scan + shifted - 1));
  }
  const int controlled = number - kControlFunctionKeyBase;
  if (controlled >= 1 && controlled <= kFunctionKeysInGroup) {
    return Extended(static_cast<std::uint8_t>(kCtrlF1Scan + controlled - 1));
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeyEvent> DecodeKeyCode(int keyCode) {
  if (keyCode >= KEY_F(1) && keyCode <= KEY_F(63)) return DecodeFunctionKey(keyCode - KEY_F0);
  if (keyCode == KEY_ENTER) return Character(kCarriageReturn);
  if (keyCode == KEY_BACKSPACE) return Character(kBackspace);
  if (keyCode == KEY_BTAB) return Extended(kShiftTabScan);
  const auto* found = std::find_if(kCursorKeys.begin(), kCursorKeys.end(),
                                   [keyCode](const KeyCodeScan& key) { return key.keyCode == keyCode; });
  if (found != kCursorKeys.end()) return Extended(found->scanCode);
  return std::nullopt;
}

std::optional<KeyEvent> DecodeCharacter(char32_t character) {
  // NUL and DEL are caught before the CP437 lookup, which hands characters below 0x80 back
  // unchanged.
  if (character == 0) return Extended(kCtrl2Scan);
  if (character == kDelete) return Character(kBackspace);
  const std::optional<std::uint8_t> code = UnicodeToCp437(character);
  if (!code) return std::nullopt;
  return Character(*code);
}

std::optional<KeyEvent> DecodeAltCharacter(char32_t character) {
  if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
  // Keeps the cast to char below from losing bits: U+0164 would otherwise shrink to 0x64 and pass
  // for d.
  if (character < '0' || character > 'z') return std::nullopt;
  for (const AltRow& row : kAltRows) {
    const auto position = row.keys.find(static_cast<char>(character));
    if (position != std::string_view::npos) {
      return Extended(static_cast<std::uint8_t>(row.firstScan + position));
    }
  }
  return std::nullopt;
}

}  // namespace pc::linux_host
