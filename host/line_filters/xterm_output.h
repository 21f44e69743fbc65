#pragma once
// What the door sends, made fit for a caller on an xterm-like terminal. For a UTF-8 terminal each
// byte from 0x80 up becomes the UTF-8 of its CP437 glyph (for a CP437 one, behind a host that
// translates, it stays as it is); escape sequences and control bytes pass unchanged. And where
// an xterm does otherwise than the ANSI.SYS-style terminal the door's screens were drawn for, the
// bytes are mended so the caller sees what the door's local screen shows:
//   - ESC [2J clears without homing the cursor: a cursor home follows it;
//   - FF is only a line feed: it becomes a clear and a cursor home;
//   - BS and DEL move back without erasing (DEL does nothing): each erases the character before the
//     cursor, and does nothing in column 1;
//   - a tab moves over what is there: it writes spaces up to the next tab stop;
//   - a character written in column 80 leaves the cursor there until the next one: the line ends at
//     once (CR LF), so a line of 80 characters followed by CR LF leaves an empty line, as on a PC.
// For these it follows the column the caller's cursor is in.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

class XtermOutput {
 public:
  // How the glyphs from 0x80 up go out.
  enum class Glyphs { kCp437, kUtf8 };

  explicit XtermOutput(Glyphs glyphs = Glyphs::kUtf8) : glyphs_(glyphs) {}

  // Translates bytes the door sent and appends what goes to the caller to wire.
  void Translate(std::string_view bytes, std::string& wire);

 private:
  enum class State { kText, kAfterEscape, kInSequence };

  // A byte outside any escape sequence: a glyph, or a control byte (mended where it must be).
  void TextByte(std::uint8_t byte, std::string& wire);
  // The byte after ESC: a sequence begins at '[', anything else passes.
  void AfterEscape(std::uint8_t byte, std::string& wire);
  // A parameter byte of the sequence, or its final byte.
  void InSequence(std::uint8_t byte, std::string& wire);
  // Follows the cursor's column through the finished sequence, and mends the clear.
  void FinishSequence(std::uint8_t final, std::string& wire);
  // How many bytes from the first are glyphs (printable ASCII, or from 0x80 up) that leave the
  // cursor short of column 80.
  std::size_t PlainRun(std::string_view bytes) const;
  // Appends glyphs as the caller's charset has them, without moving the column.
  void AppendGlyphs(std::string_view glyphs, std::string& wire) const;
  // Writes one glyph, ending the line after column 80.
  void Glyph(std::uint8_t code, std::string& wire);
  // Backspace as ANSI.SYS has it: erases the character before the cursor, not in column 1.
  void EraseBack(std::string& wire);
  // The first and second numbers of the sequence's parameters (0 when absent).
  int Parameter(std::size_t index) const;

  Glyphs glyphs_;
  State state_ = State::kText;
  std::string parameters_;  // digits and semicolons of the sequence being read
  int column_ = 1;
  int savedColumn_ = 1;
};

}  // namespace pc
