#include "platform/linux/curses_keyboard.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <poll.h>

#include <string>

#include "platform/ascii.h"
#include "platform/linux/curses_display.h"
#include "platform/linux/key_decoding.h"

namespace pc::linux_host {

namespace {

constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL;

// One read without waiting: OK with a character, KEY_CODE_YES with a key code, or ERR.
int ReadOne(unsigned& character) {
  wint_t read = 0;
  const int status = get_wch(&read);
  character = static_cast<unsigned>(read);
  return status;
}

// One read that waits up to the escape delay: the rest of a key's sequence comes that soon.
int ReadSoon(unsigned& character) {
  timeout(get_escdelay());
  const int status = ReadOne(character);
  nodelay(stdscr, TRUE);
  return status;
}

}  // namespace

bool CursesKeyboard::KeyWaiting() {
  if (keys_.empty()) ReadTerminal();
  return !keys_.empty();
}

KeyEvent CursesKeyboard::TakeKey() {
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

bool CursesKeyboard::AtEndOfInput() {
  if (KeyWaiting()) return false;
  pollfd input{display_.InputDescriptor(), POLLIN, 0};
  return ::poll(&input, 1, 0) > 0 && (input.revents & kHangUpEvents) != 0;
}

void CursesKeyboard::ReadTerminal() {
  unsigned character = 0;
  for (int status = ReadOne(character); status != ERR; status = ReadOne(character)) {
    Decode(status, character);
  }
}

void CursesKeyboard::Decode(int status, unsigned character) {
  if (status == KEY_CODE_YES) {
    if (static_cast<int>(character) == KEY_RESIZE) {
      display_.RepaintAll();
      return;
    }
    if (const auto key = DecodeKeyCode(static_cast<int>(character))) keys_.push_back(*key);
    return;
  }
  if (character == ascii::kEscape) {
    DecodeAfterEscape();
    return;
  }
  if (const auto key = DecodeCharacter(character)) keys_.push_back(*key);
}

void CursesKeyboard::DecodeAfterEscape() {
  // ncurses has waited its escape delay already: what follows ESC now came with it.
  unsigned next = 0;
  const int status = ReadOne(next);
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
  keys_.push_back(KeyEvent{ascii::kEscape, 0});
  if (status != ERR) Decode(status, next);
}

void CursesKeyboard::DecodeControlSequenceFrom(unsigned opener) {
  std::u32string sequence(1, static_cast<char32_t>(opener));
  ControlSequence state = ClassifyControlSequence(sequence);
  while (state == ControlSequence::kUnfinished) {
    unsigned next = 0;
    const int status = ReadSoon(next);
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
  sequence.pop_back();
  TakeAsTyped(sequence);
  Decode(OK, static_cast<unsigned>(last));
}

void CursesKeyboard::TakeAsTyped(std::u32string_view afterEscape) {
  for (const KeyEvent& key : DecodeAsTyped(afterEscape)) keys_.push_back(key);
}

}  // namespace pc::linux_host
