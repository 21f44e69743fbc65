// What the sysop's terminal sends, into the curses keyboard's key reader: each byte is a character
// read, except that 0xFE and the two bytes after it are a wide character, 0xFF and the two after
// it an ncurses key code, and 0xFD a read that finds nothing. Every read is decoded into PC keys.
#include <curses.h>

#include <cstdint>
#include <vector>

#include "pc/keyboard/key_reader.h"

namespace {

// The reads of the input, one at a time; nothing once it is all read.
class ScriptedInput : public pc::linux_host::KeyInput {
 public:
  ScriptedInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int ReadNow(unsigned& character) override { return Next(character); }
  int ReadSoon(unsigned& character) override { return Next(character); }

 private:
  int Next(unsigned& character) {
    if (at_ >= size_) return ERR;
    const std::uint8_t byte = data_[at_++];
    if (byte == 0xFD) return ERR;
    if ((byte == 0xFE || byte == 0xFF) && at_ + 2 <= size_) {
      character = static_cast<unsigned>(data_[at_] << 8 | data_[at_ + 1]);
      at_ += 2;
      return byte == 0xFF ? KEY_CODE_YES : OK;
    }
    character = byte;
    return OK;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScriptedInput input(data, size);
  pc::linux_host::KeyReader reader(input, [] {});
  // Each ReadAvailable ends at a read that finds nothing; the input may hold several.
  for (std::size_t pass = 0; pass <= size; ++pass) {
    reader.ReadAvailable();
    while (!reader.Empty()) reader.Take();
  }
  return 0;
}
