#pragma once
// The decompressed stream of a gzip-compressed volume file for a walk from its start, with ISA-L's
// inflate (about twice as fast as zlib's, and a walk needs no access points). It takes only a
// file that is one sound gzip member with nothing but zeros after it; anything else fails it, and
// the walk is then made with libarchive's decompression, which tells what is wrong and where.
#include <memory>
#include <string>
#include <vector>

#include "tape/decompressed_stream.h"
#include "tape/isal_library.h"

namespace tape {

// True when the file begins as a gzip member does.
bool BeginsAsGzip(const std::string& path);

class GzipWalkStream : public DecompressedStream {
 public:
  GzipWalkStream();
  ~GzipWalkStream() override;
  GzipWalkStream(const GzipWalkStream&) = delete;
  GzipWalkStream& operator=(const GzipWalkStream&) = delete;

  // Opens the volume file; false when it cannot be read or ISA-L cannot be loaded.
  bool Open(const std::string& path);
  std::int64_t Next(const unsigned char** piece) override;
  // Decompresses what is left; true when the whole file turned out sound.
  bool ReadToTheEnd();

 private:
  enum class State { kReading, kEnded, kFailed };
  std::int64_t Fail();
  bool OnlyZerosFollow();

  const IsalLibrary* library_ = nullptr;
  int fd_ = -1;
  std::unique_ptr<inflate_state> inflater_;  // large: kept off the stack
  State state_ = State::kReading;
  std::vector<unsigned char> input_;
  std::vector<unsigned char> output_;
};

}  // namespace tape
