/*
 * Turns terminal reads into keys queued in keys_, oldest first. ReadAvailable hands each read to
 * Decode, which sorts key codes, ESC and plain characters. After ESC the decoding reads further
 * input itself, and a read that does not fit goes back through Decode.
 */
#include "pc/keyboard/key_reader.h"

#include <curses.h>

#include <string>

#include "pc/keyboard/key_decoding.h"
#include "pc/text/ascii.h"

namespace pc::linux_host {

void KeyReader::ReadAvailable() {
  unsigned character = 0;
  for (int status = input_.ReadNow(character); status != ERR; status = input_.ReadNow(character)) {
    Decode(status, character);
  }
}

KeyEvent KeyReader::Take() {
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyReader::Decode(int status, unsigned character) {
  if (status == KEY_CODE_YES) {
    if (static_cast<int>(character) == KEY_RESIZE) {
      if (onResize_) onResize_();
      return;
    }
    // A key code without a PC key is dropped.
    if (const auto key = DecodeKeyCode(static_cast<int>(character))) keys_.push_back(*key);
    return;
  }
  if (character == ascii::kEscape) {
    DecodeAfterEscape();
    return;
  }
  if (const auto key = DecodeCharacter(character)) keys_.push_back(*key);
}

void KeyReader::DecodeAfterEscape() {
  // ncurses has waited its escape delay already: what follows ESC now came with it.
  unsigned next = 0;
  const int status = input_.ReadNow(next);
  if (status == OK && OpensControlSequence(next)) {
    DecodeControlSequenceFrom(next);
    return;
  }
  if (status == OK) {
    if (const auto alt = DecodeAltCharacter(next)) {
      keys_.push_back(*alt);
      return;
    }
  }
  // ESC was a key of its own here. The read after it is decoded afresh, so ESC followed by a
  // function key's code becomes ESC and then that key.
  keys_.push_back(KeyEvent{ascii::kEscape, 0});
  if (status != ERR) Decode(status, next);
}

void KeyReader::DecodeControlSequenceFrom(unsigned opener) {
  std::u32string sequence(1, static_cast<char32_t>(opener));
  ControlSequence state = ClassifyControlSequence(sequence);
  while (state == ControlSequence::kUnfinished) {
    unsigned next = 0;
    const int status = input_.ReadSoon(next);
    // ERR means the rest did not come in time. A key code also ends the sequence, and is decoded
    // after the typed characters to keep their order.
    if (status != OK) {
      TakeAsTyped(sequence);
      if (status != ERR) Decode(status, next);
      return;
    }
    sequence += static_cast<char32_t>(next);
    state = ClassifyControlSequence(sequence);
  }
  if (state == ControlSequence::kWhole) {
    if (const auto key = DecodeControlSequence(sequence)) keys_.push_back(*key);
    return;
  }
  // The last byte belongs to no control sequence: the ones before it were typed, and it is a key.
  const char32_t last = sequence.back();
  // Removed first so that it is not queued twice; through Decode, an ESC here can begin a new
  // sequence.
  sequence.pop_back();
  TakeAsTyped(sequence);
  Decode(OK, static_cast<unsigned>(last));
}

void KeyReader::TakeAsTyped(std::u32string_view afterEscape) {
  for (const KeyEvent& key : DecodeAsTyped(afterEscape)) keys_.push_back(key);
}

}  // namespace pc::linux_host
