#include "door/io/ansi_interpreter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "pc/screen/console.h"
#include "pc/screen/video.h"
#include "pc/text/ascii.h"
#include "door/door_call.h"

namespace reeltrove {

namespace ascii = pc::ascii;

namespace {

// True for the decimal digits 0 to 9.
bool IsDigit(std::uint8_t character) { return character >= '0' && character <= '9'; }

constexpr int kTabWidth = 8;

// ANSI colour order (red-green-blue) to the PC's (blue-green-red).
constexpr std::array<std::uint8_t, 8> kPcColourOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

pc::ShortText& AnsiPending = TheCall.ansiPending;
std::uint16_t& SavedCursorRow = TheCall.savedCursorRow;
std::uint16_t& SavedCursorCol = TheCall.savedCursorCol;

namespace console = pc::console;

// Cursor positions count only their low 8 bits.
void MoveCursor(int column, int row) { console::GotoXY(column & 0xFF, row & 0xFF); }

void ShowGlyph(std::uint8_t character) { console::PutChar(character); }

void ApplyAttribute(std::uint16_t parameter) {
  std::uint8_t attribute = console::TextAttr();
  if (parameter == 0) {
    attribute = console::kNormalAttribute;
  } else if (parameter == 1) {
    attribute |= pc::kBrightBit;
  } else if (parameter == 5) {
    attribute |= pc::kBlinkBit;
  } else if (parameter >= 30 && parameter <= 37) {
    attribute = static_cast<std::uint8_t>((attribute & ~pc::kColourBits) | kPcColourOfAnsi[parameter - 30]);
  } else if (parameter >= 40 && parameter <= 47) {
    attribute = static_cast<std::uint8_t>((attribute & ~pc::kBackgroundBits) | (kPcColourOfAnsi[parameter - 40] << pc::kBackgroundShift));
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

// The number a cursor movement's parameters begin with.
int CountOf(const pc::ShortText& parameters) {
  std::uint16_t number = 0;
  TakeNumber(parameters, number);
  return number;
}

// Moves the cursor relative to where it is.
void MoveBy(int columns, int rows) { MoveCursor(console::WhereX() + columns, console::WhereY() + rows); }

// The bare actions: a movement by one, home, erase to the end of the line, save and restore.
void CursorUp() { MoveBy(0, -1); }
void CursorDown() { MoveBy(0, 1); }
void CursorForward() { MoveBy(1, 0); }
void CursorBack() { MoveBy(-1, 0); }
void CursorHome() { MoveCursor(1, 1); }
void EraseToEndOfLine() { console::ClrEol(); }

void SaveCursor() {
  SavedCursorRow = static_cast<std::uint16_t>(console::WhereY());
  SavedCursorCol = static_cast<std::uint16_t>(console::WhereX());
}

void RestoreCursor() { MoveCursor(SavedCursorCol, SavedCursorRow); }

// A movement by the count its parameters begin with (0 moves nothing).
void CursorUpBy(const pc::ShortText& parameters) { MoveBy(0, -CountOf(parameters)); }
void CursorDownBy(const pc::ShortText& parameters) { MoveBy(0, CountOf(parameters)); }
void CursorForwardBy(const pc::ShortText& parameters) { MoveBy(CountOf(parameters), 0); }
void CursorBackBy(const pc::ShortText& parameters) { MoveBy(-CountOf(parameters), 0); }

// Row, then ';' and column; a row alone goes to column 1, and a ';' without a column does nothing.
void CursorPosition(const pc::ShortText& parameters) {
  std::uint16_t row = 0;
  pc::ShortText rest = TakeNumber(parameters, row);
  if (rest.empty() || rest.front() != ';') {
    MoveCursor(1, row);
    return;
  }
  rest.erase(0, 1);
  if (rest.empty() || !IsDigit(static_cast<std::uint8_t>(rest.front()))) return;
  std::uint16_t column = 0;
  TakeNumber(rest, column);
  MoveCursor(column, row);
}

// Only "2J", the whole screen, is erased.
void EraseDisplay(const pc::ShortText& parameters) {
  if (CountOf(parameters) == 2) console::ClrScr();
}

// Each ;-separated parameter in turn to the attribute.
void SelectGraphicRendition(const pc::ShortText& parameters) {
  pc::ShortText rest = parameters;
  for (;;) {
    std::uint16_t parameter = 0;
    rest = TakeNumber(rest, parameter);
    ApplyAttribute(parameter);
    if (rest.empty() || rest.front() != ';') return;
    rest.erase(0, 1);
  }
}

// What a sequence's final byte does: right after "ESC [" (bare), or after parameters. A byte
// without the action the sequence needs drops the sequence.
struct FinalByteAction {
  std::uint8_t finalByte;
  void (*bare)();
  void (*withParameters)(const pc::ShortText& parameters);
};

constexpr std::array<FinalByteAction, 11> kFinalByteActions = {{
    {'A', CursorUp, CursorUpBy},
    {'B', CursorDown, CursorDownBy},
    {'C', CursorForward, CursorForwardBy},
    {'D', CursorBack, CursorBackBy},
    {'F', CursorHome, CursorPosition},
    {'H', CursorHome, CursorPosition},
    {'J', nullptr, EraseDisplay},
    {'K', EraseToEndOfLine, nullptr},
    {'m', nullptr, SelectGraphicRendition},
    {'s', SaveCursor, nullptr},
    {'u', RestoreCursor, nullptr},
}};
static_assert(std::ranges::is_sorted(kFinalByteActions, {}, &FinalByteAction::finalByte));

// The row of a final byte, or nullptr.
const FinalByteAction* FindFinalByte(std::uint8_t finalByte) {
  const auto* found = std::ranges::lower_bound(kFinalByteActions, finalByte, {}, &FinalByteAction::finalByte);
  return found != kFinalByteActions.end() && found->finalByte == finalByte ? found : nullptr;
}

// Ends the pending sequence with its final byte. The parameters the action reads are those
// received after "ESC [", followed by the final byte.
void Dispatch(std::uint8_t finalByte) {
  const bool withParameters = AnsiPending.size() > 2;
  if (const FinalByteAction* action = FindFinalByte(finalByte)) {
    if (!withParameters && action->bare != nullptr) action->bare();
    if (withParameters && action->withParameters != nullptr) {
      pc::ShortText parameters = AnsiPending.substr(2);
      parameters += static_cast<char>(finalByte);
      action->withParameters(parameters);
    }
  }
  AnsiPending.clear();
}

// Right after "ESC [": a digit begins the parameters, anything else is a final byte.
void AfterBracket(std::uint8_t c) {
  if (IsDigit(c)) {
    AnsiPending += static_cast<char>(c);
    return;
  }
  Dispatch(c);
}

// Among the parameters: digits and ';' are kept (as far as the pending text holds them), anything
// else is the final byte.
void InParameters(std::uint8_t c) {
  if (IsDigit(c) || c == ';') {
    if (AnsiPending.size() < pc::kShortTextMax) AnsiPending += static_cast<char>(c);
    return;
  }
  Dispatch(c);
}

// True for a character that neither the interpreter nor the console treats as a control: no
// control character (ESC among them) and no DEL. Outside a sequence it is shown as it stands.
bool IsPlainGlyph(char c) {
  const auto character = static_cast<std::uint8_t>(c);
  return character >= ' ' && character != ascii::kDelete;
}

// Where the run of plain glyphs of text that starts at from ends.
std::size_t PlainRunEnd(std::string_view text, std::size_t from) {
  // Eight characters at a time while none of them ends the run (the usual test for a byte below a
  // value, or equal to one, in a word: exact for whether there is one), then one at a time.
  constexpr std::uint64_t kEachByte = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = kEachByte * 0x80;
  while (text.size() - from >= sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + from, sizeof word);
    const std::uint64_t controls = (word - kEachByte * ' ') & ~word & kHighBits;
    const std::uint64_t deletes = word ^ (kEachByte * ascii::kDelete);
    if ((controls | ((deletes - kEachByte) & ~deletes & kHighBits)) != 0) break;
    from += sizeof word;
  }
  while (from < text.size() && IsPlainGlyph(text[from])) ++from;
  return from;
}

// Interprets one character.
void LocalPutChar(std::uint8_t character) {
  switch (AnsiPending.size()) {
    case 0: PlainCharacter(character); break;
    case 1: AfterEscape(character); break;
    case 2: AfterBracket(character); break;
    default: InParameters(character); break;
  }
}

// Where the parameters of a sequence whose "ESC [" is at from end: at its final byte, or npos when
// the text ends first (or there are none: a final byte right after the bracket).
std::size_t ParametersEnd(std::string_view text, std::size_t from) {
  std::size_t at = from + 2;
  if (at >= text.size() || !IsDigit(static_cast<std::uint8_t>(text[at]))) return std::string_view::npos;
  while (at < text.size() && (IsDigit(static_cast<std::uint8_t>(text[at])) || text[at] == ';')) ++at;
  return at < text.size() ? at : std::string_view::npos;
}

}  // namespace

pc::ShortText TakeNumber(const pc::ShortText& text, std::uint16_t& number) {
  number = 0;
  std::size_t taken = 0;
  while (taken < text.size() && IsDigit(static_cast<std::uint8_t>(text[taken]))) {
    number = static_cast<std::uint16_t>(number * 10 + (text[taken] - '0'));
    ++taken;
  }
  return text.substr(taken);
}


void LocalWrite(std::string_view text) {
  std::size_t next = 0;
  while (next < text.size()) {
    if (AnsiPending.empty()) {
      // Plain glyphs outside a sequence go to the console as one run.
      const std::size_t end = PlainRunEnd(text, next);
      if (end > next) {
        console::WriteGlyphs(text.substr(next, end - next));
        next = end;
        continue;
      }
      // A whole sequence with parameters is taken at once: its pending text as byte by byte would
      // leave it (as much as the pending text holds), then its final byte.
      if (text[next] == static_cast<char>(ascii::kEscape) && next + 1 < text.size() && text[next + 1] == '[') {
        if (const std::size_t final = ParametersEnd(text, next); final != std::string_view::npos) {
          AnsiPending.assign(text.substr(next, std::min(final - next, pc::kShortTextMax)));
          Dispatch(static_cast<std::uint8_t>(text[final]));
          next = final + 1;
          continue;
        }
      }
    }
    LocalPutChar(static_cast<std::uint8_t>(text[next++]));
  }
}

const pc::ShortText& AnsiPendingText() { return AnsiPending; }

}  // namespace reeltrove
