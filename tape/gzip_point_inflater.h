#pragma once
// Decompression of a gzip-compressed volume begun at an access point instead of at its start.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tape/fault.h"
#include "tape/gzip_access_points.h"

namespace tape {

class PointInflater {
 public:
  PointInflater() = default;
  ~PointInflater();
  PointInflater(const PointInflater&) = delete;
  PointInflater& operator=(const PointInflater&) = delete;

  // Positions the open volume file at the point and primes the decompressor with the bits and
  // the window it begins with.
  Fault Start(int fd, const AccessPoint& point);
  // Decompresses into the buffer: how many bytes came (0 at the end of the compressed data), or
  // -1 with the fault set.
  std::int64_t Read(unsigned char* into, std::size_t capacity, Fault* fault);

 private:
  int fd_ = -1;
  z_stream stream_{};
  bool started_ = false;
  bool ended_ = false;
  std::vector<unsigned char> input_;
};

}  // namespace tape
