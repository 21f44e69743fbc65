#include "tape/gzip_access_points.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>

#include "tape/volume_reads.h"

namespace tape {

namespace {

// Near the middle of what a restore may decompress before its member without being noticeably
// slower than reading the member itself; 32 KiB of window per point is then a small index.
constexpr std::int64_t kDefaultAccessPointSpacing = 8 * 1024 * 1024;
constexpr std::size_t kInputChunkBytes = 256 * 1024;
// The output is decompressed into a ring this large, which holds at least a window.
constexpr std::size_t kRingBytes = 256 * 1024;
// zlib's windowBits: the largest window, with a gzip header and trailer expected.
constexpr int kGzipWindowBits = 15 + 16;
// Bits of z_stream::data_type after inflate(Z_BLOCK).
constexpr int kUnusedBitsMask = 7;
constexpr int kInLastBlock = 64;
constexpr int kAtBlockBoundary = 128;

std::int64_t gAccessPointSpacing = kDefaultAccessPointSpacing;

}  // namespace

GzipPointStream::GzipPointStream() : ring_(kRingBytes), input_(kInputChunkBytes) {}

GzipPointStream::~GzipPointStream() {
  if (started_) inflateEnd(&stream_);
  if (fd_ >= 0) ::close(fd_);
}

bool GzipPointStream::Open(const std::string& path, AccessPointSink* sink) {
  sink_ = sink;
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0 || inflateInit2(&stream_, kGzipWindowBits) != Z_OK) return false;
  started_ = true;
  return true;
}

std::int64_t GzipPointStream::Next(const unsigned char** piece) {
  if (state_ == State::kFailed) return -1;
  if (state_ == State::kEnded) return 0;
  for (;;) {
    if (stream_.avail_in == 0) {
      const ssize_t count = ReadSome(fd_, input_.data(), input_.size());
      if (count <= 0) return Fail();  // unreadable, or cut short
      stream_.next_in = input_.data();
      stream_.avail_in = static_cast<uInt>(count);
    }
    if (stream_.avail_out == 0) {
      stream_.next_out = ring_.data();
      stream_.avail_out = static_cast<uInt>(ring_.size());
    }
    unsigned char* const from = stream_.next_out;
    const uInt inBefore = stream_.avail_in;
    const uInt outBefore = stream_.avail_out;
    const int status = inflate(&stream_, Z_BLOCK);
    totalIn_ += inBefore - stream_.avail_in;
    const std::int64_t produced = outBefore - stream_.avail_out;
    totalOut_ += produced;
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return Fail();
    if (status == Z_OK && !NoteBoundary()) return Fail();
    if (status == Z_STREAM_END) {
      if (!OnlyZerosFollow(fd_, stream_.next_in, stream_.avail_in, input_.data(), input_.size())) return Fail();
      state_ = State::kEnded;
    }
    if (produced > 0 || state_ == State::kEnded) {
      *piece = from;
      return produced;
    }
  }
}

bool GzipPointStream::ReadToTheEnd() {
  const unsigned char* piece = nullptr;
  std::int64_t count;
  while ((count = Next(&piece)) > 0) {
  }
  return count == 0;
}

std::int64_t GzipPointStream::Fail() {
  state_ = State::kFailed;
  return -1;
}

// Records a point where inflate stopped at the start of a block that is not past the last one,
// once enough output has passed since the point before; false when the sink refuses it.
bool GzipPointStream::NoteBoundary() {
  const int state = stream_.data_type;
  if ((state & kAtBlockBoundary) == 0 || (state & kInLastBlock) != 0) return true;
  if (lastPointOffset_ >= 0 && totalOut_ - lastPointOffset_ < gAccessPointSpacing) return true;
  AccessPoint point;
  point.uncompressedOffset = totalOut_;
  point.compressedBit = totalIn_ * 8 - (state & kUnusedBitsMask);
  // The window is the output just before the ring's free space, which can wrap round from the
  // ring's end to its start once the ring has been filled.
  const std::size_t windowBytes =
      static_cast<std::size_t>(std::min<std::int64_t>(totalOut_, static_cast<std::int64_t>(kDeflateWindowBytes)));
  const std::size_t end = ring_.size() - stream_.avail_out;
  const auto ringAt = [this](std::size_t at) { return ring_.begin() + static_cast<std::ptrdiff_t>(at); };
  if (end < windowBytes) point.window.assign(ringAt(ring_.size() - (windowBytes - end)), ring_.end());
  point.window.insert(point.window.end(), ringAt(end - std::min(end, windowBytes)), ringAt(end));
  lastPointOffset_ = totalOut_;
  return sink_->Add(point);
}

std::int64_t AccessPointSpacing() { return gAccessPointSpacing; }

void SetAccessPointSpacing(std::int64_t bytes) { gAccessPointSpacing = bytes; }

bool BuildAccessPoints(const std::string& path, AccessPointSink* sink) {
  GzipPointStream stream;
  if (stream.Open(path, sink) && stream.ReadToTheEnd()) return true;
  sink->Clear();
  return false;
}

}  // namespace tape
