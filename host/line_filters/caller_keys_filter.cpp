#include "host/line_filters/caller_keys_filter.h"

#include "pc/text/ascii.h"

namespace pc {

namespace {

constexpr std::uint8_t kControlSequenceIntroducer = '[';
constexpr std::uint8_t kSingleShiftThree = 'O';

// Parameter and intermediate bytes of a sequence: digits, ';', '?', space and the like.
bool IsParameterByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
// The byte that ends a sequence: a letter, '~', '@' and the like.
bool IsFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
// What an Alt key sends after ESC: a printable character, or DEL (Alt-Backspace).
bool IsAltKeyByte(std::uint8_t byte) { return byte >= ascii::kSpace && byte <= ascii::kDelete; }

}  // namespace

void CallerKeysFilter::Incoming(std::string_view bytes, std::string& received, std::string& reply) {
  (void)reply;
  const std::int64_t now = clock_();
  // A key's sequence left unfinished for so long has ended: what comes now is the next key.
  if (state_ != State::kKeys && now - lastKeyByteAt_ > kKeyPatienceMs) state_ = State::kKeys;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (state_ != State::kKeys && ContinuesKey(byte)) {
      lastKeyByteAt_ = now;
      continue;
    }
    state_ = State::kKeys;
    TakeKey(byte, received);
    if (state_ != State::kKeys) lastKeyByteAt_ = now;
  }
}

bool CallerKeysFilter::ContinuesKey(std::uint8_t byte) {
  switch (state_) {
    case State::kAfterEscape:
      if (byte == kControlSequenceIntroducer) {
        state_ = State::kSequenceOpened;
      } else if (byte == kSingleShiftThree) {
        state_ = State::kSequence;
      } else if (IsAltKeyByte(byte)) {
        state_ = State::kKeys;
      } else {
        return false;  // a control byte (Enter, another Esc) is a key of its own
      }
      return true;
    case State::kSequenceOpened:
      if (byte == kControlSequenceIntroducer) {
        state_ = State::kSequence;  // ESC [ [ A: its final byte follows
        return true;
      }
      state_ = State::kSequence;
      [[fallthrough]];
    case State::kSequence:
      if (IsFinalByte(byte)) state_ = State::kKeys;
      return IsParameterByte(byte) || IsFinalByte(byte);
    case State::kKeys: break;
  }
  return false;
}

void CallerKeysFilter::TakeKey(std::uint8_t byte, std::string& received) {
  const bool lineEndTail = afterCr_ && (byte == ascii::kNul || byte == ascii::kLineFeed);
  afterCr_ = byte == ascii::kCarriageReturn;
  if (lineEndTail) return;
  if (byte == ascii::kEscape) state_ = State::kAfterEscape;
  std::uint8_t key = byte;
  if (byte == ascii::kDelete) key = ascii::kBackspace;
  if (byte == ascii::kLineFeed) key = ascii::kCarriageReturn;  // a lone LF: a client that sends Enter as LF
  received += static_cast<char>(key);
}

}  // namespace pc
