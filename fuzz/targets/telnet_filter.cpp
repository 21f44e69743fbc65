// The telnet filter between the caller's line and the UART, with any bytes from the caller and
// from the door, split across calls (fuzz/support/line_filter_runs.h). What the door sends
// reaches the caller whole, each 0xFF doubled; what the caller sends is never longer than it was.
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/line_filter_runs.h"
#include "host/line_filters/telnet_filter.h"

namespace {

// The door's bytes as the caller must receive them: each IAC doubled.
std::string Doubled(std::string_view bytes) {
  std::string doubled;
  for (const char c : bytes) {
    doubled += c;
    if (static_cast<std::uint8_t>(c) == pc::telnet::kIac) doubled += c;
  }
  return doubled;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pc::TelnetFilter filter;
  const fuzz::FilteredBytes bytes = fuzz::RunFilter(filter, data, size);

  pc::TelnetFilter fresh;
  std::string start;
  fresh.Start(start);
  std::string outgoing, incoming;
  fuzz::SplitPieces(data, size, &outgoing, &incoming);
  fuzz::Expect(bytes.wire == start + Doubled(outgoing), "the door's bytes reach the caller whole, IAC doubled");
  fuzz::Expect(bytes.received.size() <= incoming.size(), "the filter adds nothing to what the caller sent");
  return 0;
}
