#pragma once
// The decompressed stream of a compressed volume, as TAPE's own decompression hands it to
// libarchive to be read as a tar.
#include <cstdint>

namespace tape {

class DecompressedStream {
 public:
  virtual ~DecompressedStream() = default;
  // The next piece of the stream, valid until the next call: how many bytes (0 at the end), or
  // -1 when the volume is not sound.
  virtual std::int64_t Next(const unsigned char** piece) = 0;
};

}  // namespace tape
