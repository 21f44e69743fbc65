// The caller's charset filter (UTF-8, or auto, which asks the terminal first) between the line and
// the UART, with any bytes from the caller and from the door split across calls
// (fuzz/support/line_filter_runs.h), 50 ms passing on its clock between pieces. The first byte
// picks the charset (even: utf8, odd: auto).
#include <algorithm>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/line_filter_runs.h"
#include "host/line_filters/charset_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::int64_t kMsBetweenPieces = 50;
  constexpr std::int64_t kLongEnoughForAnyAnswer = 5000;
  std::int64_t nowMs = 0;
  const pc::CallerCharset charset = data[0] % 2 == 0 ? pc::CallerCharset::kUtf8 : pc::CallerCharset::kAuto;
  pc::CharsetFilter filter(charset, pc::XtermMends::kWithUtf8, [&nowMs] { return nowMs; });
  fuzz::FilteredBytes bytes = fuzz::RunFilter(filter, data + 1, size - 1, [&](pc::LineFilter& f, fuzz::FilteredBytes& b) {
    nowMs += kMsBetweenPieces;
    f.Tick(b.received, b.wire);
  });
  nowMs += kLongEnoughForAnyAnswer;
  filter.Tick(bytes.received, bytes.wire);
  fuzz::Expect(filter.Charset() != pc::CallerCharset::kAuto, "a terminal that does not answer is given up on");
  return 0;
}
