#pragma once
// Access points into a gzip-compressed volume: places, at the start of a deflate block, where
// decompression can begin without reading what comes before, given the 32 KiB of output that
// precede them (the window a deflate block may refer back into).
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tape/decompressed_stream.h"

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

// Takes access points one at a time as they are found, so that their windows need not all be held.
class AccessPointSink {
 public:
  virtual ~AccessPointSink() = default;
  // Takes the next point, further on than those before; false when it cannot be kept.
  virtual bool Add(const AccessPoint& point) = 0;
  // Forgets the points taken: the volume has turned out to have none that can be used.
  virtual void Clear() = 0;
};

// Decompresses a volume file that is one gzip member (nothing but zero padding may follow it) a
// piece at a time, giving the sink an access point at its start and then about every spacing
// bytes of output; so the catalogue reads the volume's members from the same decompression that
// finds its points.
class GzipPointStream : public DecompressedStream {
 public:
  GzipPointStream();
  ~GzipPointStream() override;
  GzipPointStream(const GzipPointStream&) = delete;
  GzipPointStream& operator=(const GzipPointStream&) = delete;

  // Opens the volume file; false when it cannot be read.
  bool Open(const std::string& path, AccessPointSink* sink);
  // The next piece of the decompressed stream, valid until the next call: how many bytes (0 at
  // the end), or -1 when the file is not one sound gzip member or the sink refused a point.
  std::int64_t Next(const unsigned char** piece) override;
  // Decompresses what is left; true when the whole file turned out sound.
  bool ReadToTheEnd();

 private:
  enum class State { kReading, kEnded, kFailed };
  bool NoteBoundary();
  std::int64_t Fail();

  AccessPointSink* sink_ = nullptr;
  int fd_ = -1;
  z_stream stream_{};
  bool started_ = false;
  State state_ = State::kReading;
  std::vector<unsigned char> ring_;  // the newest output, at least a window of it
  std::vector<unsigned char> input_;
  std::int64_t totalIn_ = 0;
  std::int64_t totalOut_ = 0;
  std::int64_t lastPointOffset_ = -1;  // none yet
};

// Decompresses a volume file that is one gzip member (nothing but zero padding may follow it) and
// gives the sink an access point at its start and then about every spacing bytes of output. False,
// and the sink cleared, for any other file, when the data is not sound or the sink refuses a point.
bool BuildAccessPoints(const std::string& path, AccessPointSink* sink);

}  // namespace tape
