#pragma once
// A stream of watch messages taken from a fuzz input: the first part gives where the stream is cut
// into reads (each byte a piece of 1 to 256 bytes, used in turn), the second part is the stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

struct WatchStream {
  std::string bytes;
  std::vector<std::string> pieces;  // the stream cut as the reads deliver it
};

WatchStream TakeWatchStream(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
