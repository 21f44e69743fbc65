#pragma once
// Access points into a gzip-compressed volume: places, at the start of a deflate block, where
// decompression can begin without reading what comes before, given the 32 KiB of output that
// precede them (the window a deflate block may refer back into).
#include <cstdint>
#include <string>
#include <vector>

namespace tape {

struct AccessPoint {
  std::int64_t uncompressedOffset = 0;  // where the point is in the decompressed stream
  std::int64_t compressedBit = 0;       // where its deflate block starts in the volume file, in bits
  std::vector<unsigned char> window;    // the output just before it, up to 32 KiB
};

// The most output a deflate block can refer back into.
constexpr std::size_t kDeflateWindowBytes = 32 * 1024;

// How much decompressed output lies between access points (settable for tests of small volumes).
std::int64_t AccessPointSpacing();
void SetAccessPointSpacing(std::int64_t bytes);

// Decompresses a volume file that is one gzip member (nothing but zero padding may follow it) and
// records an access point at its start and then about every spacing bytes of output. False, and
// no points, for any other file or when the data is not sound.
bool BuildAccessPoints(const std::string& path, std::vector<AccessPoint>* points);

}  // namespace tape
