/*
 * Passes what ncurses reads to a key reader, and reports the end of input only when no key is
 * waiting and poll shows a hang-up or an error on the terminal.
 */
#include "pc/keyboard/curses_keyboard.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <poll.h>

#include "pc/screen/curses_display.h"

namespace pc::linux_host {

namespace {

constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

int CursesInput::ReadNow(unsigned& character) {
  wint_t read = 0;
  const int status = get_wch(&read);
  character = static_cast<unsigned>(read);
  return status;
}

int CursesInput::ReadSoon(unsigned& character) {
  // get_wch waits at most the escape delay for this one read; nodelay then makes reads return at
  // once again, as ReadNow needs.
  timeout(get_escdelay());
  const int status = ReadNow(character);
  nodelay(stdscr, TRUE);
  return status;
}

CursesKeyboard::CursesKeyboard(CursesDisplay& display)
    : display_(display), reader_(input_, [&display] { display.RepaintAll(); }) {}

bool CursesKeyboard::KeyWaiting() {
  if (reader_.Empty()) reader_.ReadAvailable();
  return !reader_.Empty();
}

KeyEvent CursesKeyboard::TakeKey() { return reader_.Take(); }

bool CursesKeyboard::AtEndOfInput() {
  if (KeyWaiting()) return false;
  pollfd input{display_.InputDescriptor(), POLLIN, 0};
  return ::poll(&input, 1, 0) > 0 && (input.revents & kHangUpEvents) != 0;
}

}  // namespace pc::linux_host
