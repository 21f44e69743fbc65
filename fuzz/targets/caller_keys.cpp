// What a caller at a terminal of today sends, into the caller-keys filter: the first byte says how
// many bytes each read carries (1 to 16), all within the wait for a key's sequence. Reads split
// anywhere give the keys the whole text gives; no key is longer than what made it; no DEL is left,
// and every CR is an Enter (the NUL or LF after it is the one dropped).
#include <algorithm>

#include "fuzz/support/fuzz_input.h"
#include "host/line_filters/caller_keys_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::size_t kLongestRead = 16;
  const std::size_t readBytes = 1 + data[0] % kLongestRead;
  const std::string typed = fuzz::WholeInput(data + 1, size - 1);
  const auto clock = [] { return std::int64_t{0}; };

  std::string wholeKeys, splitKeys, reply;
  pc::CallerKeysFilter whole(clock);
  whole.Incoming(typed, wholeKeys, reply);
  pc::CallerKeysFilter split(clock);
  for (std::size_t at = 0; at < typed.size(); at += readBytes) {
    split.Incoming(std::string_view(typed).substr(at, readBytes), splitKeys, reply);
  }

  fuzz::Expect(splitKeys == wholeKeys, "reads split anywhere give the same keys");
  fuzz::Expect(wholeKeys.size() <= typed.size(), "each key comes of at least one byte");
  fuzz::Expect(wholeKeys.find('\x7f') == std::string::npos, "DEL is Backspace");
  fuzz::Expect(std::count(wholeKeys.begin(), wholeKeys.end(), '\r') == std::count(typed.begin(), typed.end(), '\r'),
               "every CR is an Enter, inside a key's sequence too");
  fuzz::Expect(reply.empty(), "the filter owes the caller nothing");
  return 0;
}
