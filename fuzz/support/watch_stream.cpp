/*
 * Cuts a stream into reads whose lengths the input itself chooses.
 */
#include "fuzz/support/watch_stream.h"

#include <algorithm>

#include "fuzz/support/fuzz_input.h"

namespace fuzz {

WatchStream TakeWatchStream(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = SplitInput(data, size, 2);
  // Without a separator the whole input is cuts, and the empty stream has no pieces.
  WatchStream stream{parts[1], {}};
  const std::string& cuts = parts[0];
  std::size_t at = 0;
  for (std::size_t cut = 0; at < stream.bytes.size(); ++cut) {
    // The added 1 keeps a zero byte advancing: cuts 2 and 0 split 5 bytes into 3, 1 and 1.
    const std::size_t length = cuts.empty() ? stream.bytes.size()
                                            : static_cast<std::uint8_t>(cuts[cut % cuts.size()]) + std::size_t{1};
    const std::size_t taken = std::min(length, stream.bytes.size() - at);
    stream.pieces.push_back(stream.bytes.substr(at, taken));
    at += taken;
  }
  return stream;
}

}  // namespace fuzz
