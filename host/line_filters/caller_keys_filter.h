#pragma once
// The keys of a caller at one of today's terminals, on a line that is not a serial port (stdio, a
// socket, a connection), made the keys the door knows:
//   - Enter sent as CR NUL or CR LF (telnet clients outside binary mode) is one CR: a NUL or LF
//     straight after a CR is dropped; a lone LF (not after a CR), which `ssh -T`, nc and a socat
//     without raw send for Enter, is CR;
//   - DEL, which Linux telnet, xterm and browser terminals send for Backspace, is BS;
//   - a key that sends an escape sequence (an arrow ESC [ D, a function key ESC O P or ESC [ 1 5 ~,
//     the Linux console's ESC [ [ A, an Alt key ESC c) is one ESC, as Esc itself is: one key
//     without a character, which the door's line input leaves out.
// The ESC goes on at once, so a real Esc is never held back; the bytes that follow it within
// kKeyPatienceMs and continue a sequence belong to its key and are dropped. A terminal sends a
// key's bytes together, so the wait only tells them from the next key typed, as terminals'
// readers (curses' escape delay) do. It sits on the door's side of the charset filter, whose
// probe answers are escape sequences too, and sees CP437 keys.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/line_filters/line_clock.h"
#include "pc/serial/line_filter.h"

namespace pc {

class CallerKeysFilter : public LineFilter {
 public:
  // How long after a byte of a key's sequence the next may still belong to it.
  static constexpr std::int64_t kKeyPatienceMs = 250;

  explicit CallerKeysFilter(LineClock clock = SteadyClockMs) : clock_(std::move(clock)) {}

  void Outgoing(std::string_view bytes, std::string& wire) override { wire += bytes; }
  bool PassesOutgoingAsTheyAre() const override { return true; }
  void Incoming(std::string_view bytes, std::string& received, std::string& reply) override;

 private:
  // Where the bytes stand: between keys, or inside a key's escape sequence.
  enum class State {
    kKeys,
    kAfterEscape,     // ESC came: '[' or 'O' opens a sequence, a printable byte is an Alt key
    kSequenceOpened,  // ESC [ came: a second '[' is the Linux console's function key
    kSequence,        // in a sequence's parameters, until its final byte
  };

  // True when the byte belongs to the key whose sequence is being read (and moves on through it).
  bool ContinuesKey(std::uint8_t byte);
  // A byte that begins a key.
  void TakeKey(std::uint8_t byte, std::string& received);

  LineClock clock_;
  State state_ = State::kKeys;
  std::int64_t lastKeyByteAt_ = 0;
  bool afterCr_ = false;
};

}  // namespace pc
