#include "door/io/door_output.h"

#include <array>
#include <string>

#include "door/caller_info.h"
#include "door/io/ansi_interpreter.h"
#include "door/io/serial_driver.h"
#include "door/io/status_line.h"
#include "pc/screen/console.h"
#include "pc/screen/pc_colour.h"
#include "pc/screen/video.h"
#include "pc/text/ascii.h"

namespace reeltrove {

namespace colour = pc::colour;

namespace ascii = pc::ascii;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// ESC [, which begins the cursor sequences.
const std::string kSequenceStart = {static_cast<char>(ascii::kEscape), '['};

// PC colour number (blue-green-red) to the ANSI codes (red-green-blue).
constexpr std::array<std::string_view, 8> kForegroundCode = {";30", ";34", ";32", ";36", ";31", ";35", ";33", ";37"};
constexpr std::array<std::string_view, 8> kBackgroundCode = {";40", ";44", ";42", ";46", ";41", ";45", ";43", ";47"};

std::uint16_t AttributeOf(int foreground, int background) {
  // Foreground 14 on background 1 gives 0x1E; the mask drops whatever a background above 15 would
  // push past bit 7.
  return static_cast<std::uint16_t>(((background << pc::kBackgroundShift) | foreground) & 0xFF);
}

// The local colour only. Outside an escape sequence the interpreter would make the colour code's
// attribute the console's and touch nothing else, so it is set at once; inside one, the code goes
// through the interpreter as the caller's terminal takes it.
void LocalSetColor(int foreground, int background) {
  const std::uint16_t attribute = AttributeOf(foreground, background);
  if (AnsiPendingText().empty()) {
    pc::console::SetTextAttr(static_cast<std::uint8_t>(attribute));
  } else {
    LocalWrite(AnsiColorCode(attribute));
  }
}

}  // namespace

namespace {

constexpr std::size_t kAttributes = 256;

pc::ShortText BuildColorCode(std::size_t attribute) {
  pc::ShortText code{static_cast<char>(ascii::kEscape)};
  code += "[0";
  if (attribute & pc::kBlinkBit) code += ";5";
  if (attribute & pc::kBrightBit) code += ";1";
  code += kForegroundCode[attribute & pc::kColourBits];
  code += kBackgroundCode[(attribute >> pc::kBackgroundShift) & pc::kColourBits];
  code += 'm';
  return code;
}

// Every attribute's sequence, built once: a listing sends two with every line.
const pc::ShortText& ColorCode(std::uint16_t attribute) {
  static const auto codes = [] {
    std::array<pc::ShortText, kAttributes> all;
    for (std::size_t each = 0; each < kAttributes; ++each) all[each] = BuildColorCode(each);
    return all;
  }();
  return codes[attribute % kAttributes];
}

}  // namespace

pc::ShortText AnsiColorCode(std::uint16_t attribute) { return ColorCode(attribute); }

// Sequences inside the text pass through unfiltered, even with graphics mode off.
void DoorWrite(std::string_view text) {
  LocalWrite(text);
  if (RemoteCall()) ComSendString(text);
}

namespace {

// DoorWriteLn's local side: the text, then CR LF in light grey on black, then the colour that was
// current after the text, which is returned.
std::uint8_t LocalWriteLn(std::string_view text) {
  LocalWrite(text);
  const std::uint8_t attribute = pc::console::TextAttr();
  const bool colours = CallerInfo.GraphicsMode != 0;
  if (colours) LocalSetColor(colour::kLightGrey, colour::kBlack);
  LocalWrite(kLineEnd);
  if (colours) LocalSetColor(attribute & pc::kTextColourBits, attribute >> pc::kBackgroundShift);
  return attribute;
}

// DoorWriteLn's bytes for the caller, the same as the local side's, appended to line.
void AppendCallerLine(std::string_view text, std::uint8_t attribute, std::string& line) {
  const bool colours = CallerInfo.GraphicsMode != 0;
  line += text;
  if (colours) line += ColorCode(AttributeOf(colour::kLightGrey, colour::kBlack));
  line += kLineEnd;
  if (colours) line += ColorCode(AttributeOf(attribute & pc::kTextColourBits, attribute >> pc::kBackgroundShift));
}

}  // namespace

void DoorWriteLn(std::string_view text) {
  // The local screen takes the parts in turn; the caller gets the same bytes as one string, so the
  // line is sent in one run of the driver instead of four.
  const std::uint8_t attribute = LocalWriteLn(text);
  if (!RemoteCall()) return;
  std::string line;
  AppendCallerLine(text, attribute, line);
  ComSendString(line);
}

void CallerLines::WriteLn(std::string_view text) {
  const std::uint8_t attribute = LocalWriteLn(text);
  if (!RemoteCall()) return;
  AppendCallerLine(text, attribute, waiting_);
  if (waiting_.size() >= kSendAtBytes) Send();
}

void CallerLines::Send() {
  if (waiting_.empty()) return;
  ComSendString(waiting_);
  waiting_.clear();
}

void DoorSetColor(int foreground, int background) {
  if (CallerInfo.GraphicsMode == 0) return;
  LocalSetColor(foreground, background);
  if (RemoteCall()) ComSendString(AnsiColorCode(AttributeOf(foreground, background)));
}

int CurrentForeground() { return pc::console::TextAttr() & pc::kTextColourBits; }

// The blink bit stays in the result: 0x9E gives 9, which DoorSetColor turns back into blinking on
// blue.
int CurrentBackground() { return pc::console::TextAttr() >> pc::kBackgroundShift; }

void DoorClearScreen() {
  if (CallerInfo.GraphicsMode != 0) {
    DoorWrite(kSequenceStart + "2J");
  } else {
    // Without graphics mode a form feed does the clearing, as no escape sequence may be sent.
    DoorWrite(std::string(1, static_cast<char>(ascii::kFormFeed)));
  }
  DrawStatusLine(false);
}

void DoorGotoXY(int x, int y) {
  if (CallerInfo.GraphicsMode == 0) return;
  // ANSI puts the row first: x 10, y 5 goes out as ESC[5;10H.
  DoorWrite(kSequenceStart + std::to_string(y) + ";" + std::to_string(x) + "H");
}

}  // namespace reeltrove
