#pragma once
// What a caller on a UTF-8 terminal types, as the CP437 keys the door reads: each character that
// CP437 holds becomes its code, one that it lacks becomes "?", and a malformed or truncated sequence
// is dropped without holding up the keys after it. A character split across two reads is put
// together again: the decoder keeps the unfinished part between calls. DEL, which a UTF-8
// terminal's Backspace key sends, is Backspace (as the local keyboard has it), and the glyphs CP437
// shows for control codes (a note, an arrow) are "?" too: typed, they are never control keys.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

class Utf8KeyDecoder {
 public:
  // Decodes bytes from the caller and appends the keys they make to keys.
  void Decode(std::string_view bytes, std::string& keys);
  // True while the start of a character waits for the rest of it.
  bool Unfinished() const { return remaining_ > 0; }

 private:
  // One byte on: a continuation, an ASCII key, or the lead of a new character.
  void TakeByte(std::uint8_t byte, std::string& keys);
  // Begins a character at its lead byte; a byte that leads none is dropped.
  void StartSequence(std::uint8_t lead);
  // The character is whole: its key.
  void Finish(std::string& keys);

  char32_t character_ = 0;
  int remaining_ = 0;            // continuation bytes still to come
  std::uint8_t lowest_ = 0x80;   // the range the next continuation byte must fall in (which rules out
  std::uint8_t highest_ = 0xBF;  // overlong forms, surrogates and characters past U+10FFFF)
};

}  // namespace pc
