/*
 * Translates CP437 text to UTF-8 and makes the log report write its lines that way. Once
 * InstallUtf8LogReport has run, a reported line goes through WriteUtf8Line, which translates it
 * byte by byte and writes it to stderr.
 */
#include "platform/linux/utf8_log.h"

#include <cstdint>
#include <cstdio>

#include "platform/linux/cp437.h"
#include "platform/log_report.h"

namespace pc::linux_host {

namespace {

constexpr std::uint8_t kFirstNonAscii = 0x80;

// Handles code points up to U+FFFF, as there is no four-byte form. U+00E9 becomes C3 A9 and U+2588
// becomes E2 96 88.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void WriteUtf8Line(std::string_view text) {
  const std::string line = Cp437TextToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string Cp437TextToUtf8(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Where char is signed, a byte such as 0xDB would be negative and pass for ASCII without this
    // cast.
    const auto code = static_cast<std::uint8_t>(c);
    if (code < kFirstNonAscii) {
      out += c;
    } else {
      AppendUtf8(out, Cp437ToUnicode(code));
    }
  }
  return out;
}

void InstallUtf8LogReport() { SetLogReport(WriteUtf8Line); }

}  // namespace pc::linux_host
