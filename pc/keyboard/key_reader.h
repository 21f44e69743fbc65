#pragma once
// The stateful half of the sysop's keyboard: the terminal's reads, one at a time, into PC keys.
// ESC is looked at together with what follows it: a control sequence terminfo did not decode, an
// Alt key (ESC d), or ESC alone when nothing follows within the escape delay.
#include <deque>
#include <functional>
#include <string_view>
#include <utility>

#include "pc/machine/devices.h"

namespace pc::linux_host {

// Where the reads come from. Each read gives OK with a character, KEY_CODE_YES with an ncurses key
// code, or ERR when nothing has come.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // One read without waiting.
  virtual int ReadNow(unsigned& character) = 0;
  // One read that waits up to the escape delay: the rest of a key's sequence comes that soon.
  virtual int ReadSoon(unsigned& character) = 0;
};

class KeyReader {
 public:
  // onResize runs when the terminal says it was resized (a key code, not a key).
  KeyReader(KeyInput& input, std::function<void()> onResize) : input_(input), onResize_(std::move(onResize)) {}

  // Reads and decodes until the input has nothing more now.
  void ReadAvailable();
  bool Empty() const { return keys_.empty(); }
  // The oldest key decoded and not yet taken; only when not Empty.
  KeyEvent Take();

 private:
  // Decodes one read.
  void Decode(int status, unsigned character);
  void DecodeAfterEscape();
  // Reads the rest of a control sequence up to its final byte and takes the PC key it stands
  // for; what the terminal sent stays typed keys when it is none.
  void DecodeControlSequenceFrom(unsigned opener);
  // Queues ESC and the bytes after it as the keys they are when typed.
  void TakeAsTyped(std::u32string_view afterEscape);

  KeyInput& input_;
  std::function<void()> onResize_;
  std::deque<KeyEvent> keys_;
};

}  // namespace pc::linux_host
