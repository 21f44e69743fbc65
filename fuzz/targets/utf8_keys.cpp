// What a caller on a UTF-8 terminal types, into the decoder that makes CP437 keys of it: the
// first byte says how many bytes each read carries (1 to 16). Each key comes of at least one byte,
// and reads split anywhere give the keys the whole text gives.
#include "fuzz/support/fuzz_input.h"
#include "host/line_filters/utf8_key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::size_t kLongestRead = 16;
  const std::size_t readBytes = 1 + data[0] % kLongestRead;
  const std::string typed = fuzz::WholeInput(data + 1, size - 1);

  pc::Utf8KeyDecoder whole;
  std::string wholeKeys;
  whole.Decode(typed, wholeKeys);
  pc::Utf8KeyDecoder split;
  std::string splitKeys;
  for (std::size_t at = 0; at < typed.size(); at += readBytes) split.Decode(std::string_view(typed).substr(at, readBytes), splitKeys);

  fuzz::Expect(wholeKeys.size() <= typed.size(), "each key comes of at least one byte");
  fuzz::Expect(splitKeys == wholeKeys, "reads split anywhere give the same keys");
  return 0;
}
