#include "door/io/ansi_interpreter.h"

#include <array>

#include "platform/ascii.h"
#include "platform/console.h"

namespace reeltrove {

namespace ascii = pc::ascii;

namespace {

constexpr int kTabWidth = 8;

// ANSI colour order (red-green-blue) to the PC's (blue-green-red).
constexpr std::array<std::uint8_t, 8> kPcColourOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

pc::ShortText AnsiPending;
std::uint16_t SavedCursorRow = 1;
std::uint16_t SavedCursorCol = 1;

namespace console = pc::console;

// Cursor positions count only their low 8 bits.
void MoveCursor(int column, int row) { console::GotoXY(column & 0xFF, row & 0xFF); }

void ShowGlyph(std::uint8_t character) { console::PutChar(character); }

void ApplyAttribute(std::uint16_t parameter) {
  std::uint8_t attribute = console::TextAttr();
  if (parameter == 0) {
    attribute = console::kNormalAttribute;
  } else if (parameter == 1) {
    attribute |= 0x08;
  } else if (parameter == 5) {
    attribute |= 0x80;
  } else if (parameter >= 30 && parameter <= 37) {
    attribute = static_cast<std::uint8_t>((attribute & ~0x07) | kPcColourOfAnsi[parameter - 30]);
  } else if (parameter >= 40 && parameter <= 47) {
    attribute = static_cast<std::uint8_t>((attribute & ~0x70) | (kPcColourOfAnsi[parameter - 40] << 4));
  }
  console::SetTextAttr(attribute);
}

void PlainCharacter(std::uint8_t c) {
  switch (c) {
    case ascii::kEscape:
      AnsiPending = static_cast<char>(ascii::kEscape);
      return;
    case ascii::kNul:
      return;
    case ascii::kBackspace:
    case ascii::kDelete:
      if (console::WhereX() != 1) console::Write("\b \b");
      return;
    case ascii::kTab:
      do {
        console::PutChar(' ');
      } while (console::WhereX() % kTabWidth != 1);
      return;
    case ascii::kFormFeed:
      console::ClrScr();
      return;
    default:
      console::PutChar(c);
  }
}

void AfterEscape(std::uint8_t c) {
  if (c == '[') {
    AnsiPending += '[';
    return;
  }
  ShowGlyph(ascii::kEscape);
  if (c == ascii::kEscape) return;  // the second ESC may begin a sequence
  ShowGlyph(c);
  AnsiPending.clear();
}

void AfterBracket(std::uint8_t c) {
  if (IsDigit(c)) {
    AnsiPending += static_cast<char>(c);
    return;
  }
  switch (c) {
    case 's':
      SavedCursorRow = static_cast<std::uint16_t>(console::WhereY());
      SavedCursorCol = static_cast<std::uint16_t>(console::WhereX());
      break;
    case 'u': MoveCursor(SavedCursorCol, SavedCursorRow); break;
    case 'K': console::ClrEol(); break;
    case 'H':
    case 'F': MoveCursor(1, 1); break;
    case 'A': MoveCursor(console::WhereX(), console::WhereY() - 1); break;
    case 'B': MoveCursor(console::WhereX(), console::WhereY() + 1); break;
    case 'C': MoveCursor(console::WhereX() + 1, console::WhereY()); break;
    case 'D': MoveCursor(console::WhereX() - 1, console::WhereY()); break;
    default: break;  // the sequence is dropped
  }
  AnsiPending.clear();
}

void CursorPosition(pc::ShortText parameters) {
  std::uint16_t row = 0;
  parameters = TakeNumber(parameters, row);
  if (parameters.empty() || parameters.front() != ';') {
    MoveCursor(1, row);
    return;
  }
  parameters.erase(0, 1);
  if (parameters.empty() || !IsDigit(static_cast<std::uint8_t>(parameters.front()))) return;
  std::uint16_t column = 0;
  TakeNumber(parameters, column);
  MoveCursor(column, row);
}

void SelectGraphicRendition(pc::ShortText parameters) {
  for (;;) {
    std::uint16_t parameter = 0;
    parameters = TakeNumber(parameters, parameter);
    ApplyAttribute(parameter);
    if (parameters.empty() || parameters.front() != ';') return;
    parameters.erase(0, 1);
  }
}

void FinalCharacter(std::uint8_t c) {
  pc::ShortText parameters = AnsiPending.substr(2);
  parameters += static_cast<char>(c);
  std::uint16_t number = 0;
  switch (c) {
    case 'H':
    case 'F': CursorPosition(parameters); break;
    case 'A': TakeNumber(parameters, number); MoveCursor(console::WhereX(), console::WhereY() - number); break;
    case 'B': TakeNumber(parameters, number); MoveCursor(console::WhereX(), console::WhereY() + number); break;
    case 'C': TakeNumber(parameters, number); MoveCursor(console::WhereX() + number, console::WhereY()); break;
    case 'D': TakeNumber(parameters, number); MoveCursor(console::WhereX() - number, console::WhereY()); break;
    case 'J':
      TakeNumber(parameters, number);
      if (number == 2) console::ClrScr();
      break;
    case 'm': SelectGraphicRendition(parameters); break;
    default: break;
  }
  AnsiPending.clear();
}

void InParameters(std::uint8_t c) {
  if (IsDigit(c) || c == ';') {
    if (AnsiPending.size() < pc::kShortTextMax) AnsiPending += static_cast<char>(c);
    return;
  }
  FinalCharacter(c);
}

}  // namespace

bool IsDigit(std::uint8_t character) { return character >= '0' && character <= '9'; }

pc::ShortText TakeNumber(const pc::ShortText& text, std::uint16_t& number) {
  number = 0;
  std::size_t taken = 0;
  while (taken < text.size() && IsDigit(static_cast<std::uint8_t>(text[taken]))) {
    number = static_cast<std::uint16_t>(number * 10 + (text[taken] - '0'));
    ++taken;
  }
  return text.substr(taken);
}

void LocalPutChar(std::uint8_t character) {
  switch (AnsiPending.size()) {
    case 0: PlainCharacter(character); break;
    case 1: AfterEscape(character); break;
    case 2: AfterBracket(character); break;
    default: InParameters(character); break;
  }
}

void LocalWrite(std::string_view text) {
  for (char c : text) LocalPutChar(static_cast<std::uint8_t>(c));
}

const pc::ShortText& AnsiPendingText() { return AnsiPending; }

void ResetAnsiInterpreter() {
  AnsiPending.clear();
  SavedCursorRow = 1;
  SavedCursorCol = 1;
}

}  // namespace reeltrove
