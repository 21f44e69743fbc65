#include "platform/linux/curses_keyboard.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <poll.h>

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
  if (character == kEscapeCharacter) {
    DecodeAfterEscape();
    return;
  }
  if (const auto key = DecodeCharacter(character)) keys_.push_back(*key);
}

void CursesKeyboard::DecodeAfterEscape() {
  // ncurses has waited its escape delay already: what follows ESC now came with it.
  unsigned next = 0;
  const int status = ReadOne(next);
  if (status == OK) {
    if (const auto alt = DecodeAltCharacter(next)) {
      keys_.push_back(*alt);
      return;
    }
  }
  keys_.push_back(KeyEvent{static_cast<std::uint8_t>(kEscapeCharacter), 0});
  if (status != ERR) Decode(status, next);
}

}  // namespace pc::linux_host
