#include "host/line_filters/xterm_output.h"

#include <algorithm>
#include <array>

#include "pc/text/ascii.h"
#include "pc/text/cp437.h"

namespace pc {

namespace {

constexpr std::uint8_t kFirstPrintable = ascii::kSpace;
constexpr int kColumns = 80;
constexpr int kTabWidth = 8;
constexpr std::size_t kLongestParameters = 255;  // as much as the door's own interpreter keeps

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEraseBack = "\b \b";
constexpr std::string_view kClearAndHome = "\x1b[2J\x1b[H";
constexpr std::string_view kHome = "\x1b[H";

// The UTF-8 of one glyph: every CP437 glyph is in Unicode's first plane, so three bytes at most.
struct Utf8Glyph {
  std::array<char, 3> bytes{};
  std::uint8_t size = 0;
};

// The UTF-8 of every code's glyph, made once from the table the local screen shows, kept in place
// so that a glyph is copied out without a string of its own.
const std::array<Utf8Glyph, 256>& GlyphText() {
  static const std::array<Utf8Glyph, 256> table = [] {
    std::array<Utf8Glyph, 256> glyphs;
    for (int code = 0; code < 256; ++code) {
      const std::string text = Cp437TextToUtf8(std::string(1, static_cast<char>(code)));
      glyphs[code].size = static_cast<std::uint8_t>(std::min(text.size(), glyphs[code].bytes.size()));
      std::copy_n(text.begin(), glyphs[code].size, glyphs[code].bytes.begin());
    }
    return glyphs;
  }();
  return table;
}

// True for a byte that is a glyph wherever it stands outside a sequence: printable ASCII, and
// every code from 0x80 up.
bool IsGlyphByte(char byte) {
  const auto code = static_cast<std::uint8_t>(byte);
  return (code >= kFirstPrintable && code < ascii::kDelete) || code >= 0x80;
}

// Digits and semicolons make the parameters; any other byte ends the sequence, as the door's own
// interpreter reads it.
bool IsParameterByte(std::uint8_t byte) { return (byte >= '0' && byte <= '9') || byte == ';'; }

}  // namespace

void XtermOutput::Translate(std::string_view bytes, std::string& wire) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Text goes out a run at a time, not glyph by glyph: most of what the door sends is plain.
    if (const std::size_t run = state_ == State::kText ? PlainRun(bytes.substr(i)) : 0; run > 0) {
      AppendGlyphs(bytes.substr(i, run), wire);
      column_ += static_cast<int>(run);
      i += run - 1;
      continue;
    }
    if (state_ == State::kInSequence) {
      // The parameters of a sequence, too, pass a run at a time.
      std::size_t end = i;
      while (end < bytes.size() && IsParameterByte(static_cast<std::uint8_t>(bytes[end]))) ++end;
      if (end > i) {
        const std::string_view run = bytes.substr(i, end - i);
        wire.append(run);
        parameters_.append(run.substr(0, kLongestParameters - std::min(parameters_.size(), kLongestParameters)));
        i = end - 1;
        continue;
      }
    }
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    switch (state_) {
      case State::kText: TextByte(byte, wire); break;
      case State::kAfterEscape: AfterEscape(byte, wire); break;
      case State::kInSequence: InSequence(byte, wire); break;
    }
  }
}

std::size_t XtermOutput::PlainRun(std::string_view bytes) const {
  // Short of column 80: the glyph written there ends the line (see Glyph).
  const auto room = static_cast<std::size_t>(std::max(kColumns - column_, 0));
  std::size_t run = 0;
  while (run < bytes.size() && run < room && IsGlyphByte(bytes[run])) ++run;
  return run;
}

void XtermOutput::AppendGlyphs(std::string_view glyphs, std::string& wire) const {
  if (glyphs_ == Glyphs::kCp437) {
    wire.append(glyphs);
    return;
  }
  const std::array<Utf8Glyph, 256>& table = GlyphText();
  while (!glyphs.empty()) {
    // ASCII is its own UTF-8: a run of it goes as it stands; the upper half by the table.
    std::size_t run = 0;
    while (run < glyphs.size() && static_cast<std::uint8_t>(glyphs[run]) < 0x80) ++run;
    if (run > 0) {
      wire.append(glyphs.substr(0, run));
      glyphs.remove_prefix(run);
      continue;
    }
    while (run < glyphs.size() && static_cast<std::uint8_t>(glyphs[run]) >= 0x80) ++run;
    const std::size_t start = wire.size();
    wire.resize(start + run * std::tuple_size_v<decltype(Utf8Glyph::bytes)>);
    char* out = wire.data() + start;
    for (const char glyph : glyphs.substr(0, run)) {
      const Utf8Glyph& utf8 = table[static_cast<std::uint8_t>(glyph)];
      out = std::copy_n(utf8.bytes.begin(), utf8.size, out);
    }
    wire.resize(static_cast<std::size_t>(out - wire.data()));
    glyphs.remove_prefix(run);
  }
}

void XtermOutput::TextByte(std::uint8_t byte, std::string& wire) {
  switch (byte) {
    case ascii::kEscape:
      wire += static_cast<char>(byte);
      state_ = State::kAfterEscape;
      return;
    case ascii::kBackspace:
    case ascii::kDelete: EraseBack(wire); return;
    case ascii::kTab:
      do {
        Glyph(' ', wire);
      } while (column_ % kTabWidth != 1);
      return;
    case ascii::kFormFeed:
      wire += kClearAndHome;
      column_ = 1;
      return;
    case ascii::kCarriageReturn:
      wire += static_cast<char>(byte);
      column_ = 1;
      return;
    default: break;
  }
  if (byte < kFirstPrintable) {
    wire += static_cast<char>(byte);  // LF, BEL and the rest do not move along the row
    return;
  }
  Glyph(byte, wire);
}

void XtermOutput::AfterEscape(std::uint8_t byte, std::string& wire) {
  wire += static_cast<char>(byte);
  if (byte == '[') {
    parameters_.clear();
    state_ = State::kInSequence;
  } else if (byte != ascii::kEscape) {
    state_ = State::kText;  // not a sequence the door's screens use: it passes as it is
  }
}

void XtermOutput::InSequence(std::uint8_t byte, std::string& wire) {
  wire += static_cast<char>(byte);
  if (IsParameterByte(byte)) {
    if (parameters_.size() < kLongestParameters) parameters_ += static_cast<char>(byte);
    return;
  }
  FinishSequence(byte, wire);
  state_ = State::kText;
}

// The column follows the sequence as an xterm carries it out.
void XtermOutput::FinishSequence(std::uint8_t final, std::string& wire) {
  const int count = std::max(Parameter(0), 1);  // an xterm moves at least once
  switch (final) {
    case 'H':
    case 'f': column_ = std::clamp(Parameter(1), 1, kColumns); break;
    case 'C': column_ = std::min(column_ + count, kColumns); break;
    case 'D': column_ = std::max(column_ - count, 1); break;
    case 's': savedColumn_ = column_; break;
    case 'u': column_ = savedColumn_; break;
    case 'J':
      if (Parameter(0) == 2) {
        wire += kHome;
        column_ = 1;
      }
      break;
    default: break;
  }
}

void XtermOutput::Glyph(std::uint8_t code, std::string& wire) {
  const char glyph = static_cast<char>(code);
  AppendGlyphs(std::string_view(&glyph, 1), wire);
  if (++column_ > kColumns) {
    wire += kLineEnd;
    column_ = 1;
  }
}

void XtermOutput::EraseBack(std::string& wire) {
  if (column_ == 1) return;
  wire += kEraseBack;
  --column_;
}

int XtermOutput::Parameter(std::size_t index) const {
  std::size_t start = 0;
  for (std::size_t skipped = 0; skipped < index; ++skipped) {
    start = parameters_.find(';', start);
    if (start == std::string::npos) return 0;
    ++start;
  }
  int number = 0;
  for (std::size_t i = start; i < parameters_.size() && parameters_[i] != ';'; ++i) {
    number = std::min(number * 10 + (parameters_[i] - '0'), 9999);
  }
  return number;
}

}  // namespace pc
