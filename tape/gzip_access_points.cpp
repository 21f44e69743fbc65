#include "tape/gzip_access_points.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>

namespace tape {

namespace {

// Near the middle of what a restore may decompress before its member without being noticeably
// slower than reading the member itself; 32 KiB of window per point is then a small index.
constexpr std::int64_t kDefaultAccessPointSpacing = 8 * 1024 * 1024;
constexpr std::size_t kInputChunkBytes = 64 * 1024;
// zlib's windowBits: the largest window, with a gzip header and trailer expected.
constexpr int kGzipWindowBits = 15 + 16;
// Bits of z_stream::data_type after inflate(Z_BLOCK).
constexpr int kUnusedBitsMask = 7;
constexpr int kInLastBlock = 64;
constexpr int kAtBlockBoundary = 128;

std::int64_t gAccessPointSpacing = kDefaultAccessPointSpacing;

// A file descriptor closed when it goes out of scope.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) {
    do {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
  }
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

ssize_t ReadSome(int fd, unsigned char* into, std::size_t size) {
  ssize_t count;
  do {
    count = ::read(fd, into, size);
  } while (count < 0 && errno == EINTR);
  return count;
}

// True when the bytes left in the buffer and the rest of the file are all zero.
bool OnlyZerosFollow(int fd, const unsigned char* left, std::size_t leftBytes, unsigned char* buffer) {
  for (;;) {
    if (!std::all_of(left, left + leftBytes, [](unsigned char byte) { return byte == 0; })) return false;
    const ssize_t count = ReadSome(fd, buffer, kInputChunkBytes);
    if (count < 0) return false;
    if (count == 0) return true;
    left = buffer;
    leftBytes = static_cast<std::size_t>(count);
  }
}

// Decompresses one gzip member into a ring of the last 32 KiB of output, noting access points.
class PointRecorder {
 public:
  PointRecorder() : ring_(kDeflateWindowBytes), input_(kInputChunkBytes) {}
  ~PointRecorder() {
    if (started_) inflateEnd(&stream_);
  }
  PointRecorder(const PointRecorder&) = delete;
  PointRecorder& operator=(const PointRecorder&) = delete;

  bool Run(int fd, AccessPointSink* sink);

 private:
  bool NoteBoundary(AccessPointSink* sink);

  z_stream stream_{};
  bool started_ = false;
  std::vector<unsigned char> ring_;
  std::vector<unsigned char> input_;
  std::int64_t totalIn_ = 0;
  std::int64_t totalOut_ = 0;
  std::int64_t lastPointOffset_ = -1;  // none yet
};

bool PointRecorder::Run(int fd, AccessPointSink* sink) {
  if (inflateInit2(&stream_, kGzipWindowBits) != Z_OK) return false;
  started_ = true;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (stream_.avail_in == 0) {
      const ssize_t count = ReadSome(fd, input_.data(), input_.size());
      if (count <= 0) return false;  // unreadable, or cut short
      stream_.next_in = input_.data();
      stream_.avail_in = static_cast<uInt>(count);
    }
    if (stream_.avail_out == 0) {
      stream_.next_out = ring_.data();
      stream_.avail_out = static_cast<uInt>(ring_.size());
    }
    const uInt inBefore = stream_.avail_in;
    const uInt outBefore = stream_.avail_out;
    status = inflate(&stream_, Z_BLOCK);
    totalIn_ += inBefore - stream_.avail_in;
    totalOut_ += outBefore - stream_.avail_out;
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return false;
    if (status == Z_OK && !NoteBoundary(sink)) return false;
  }
  return OnlyZerosFollow(fd, stream_.next_in, stream_.avail_in, input_.data());
}

// Records a point where inflate stopped at the start of a block that is not past the last one,
// once enough output has passed since the point before; false when the sink refuses it.
bool PointRecorder::NoteBoundary(AccessPointSink* sink) {
  const int state = stream_.data_type;
  if ((state & kAtBlockBoundary) == 0 || (state & kInLastBlock) != 0) return true;
  if (lastPointOffset_ >= 0 && totalOut_ - lastPointOffset_ < gAccessPointSpacing) return true;
  AccessPoint point;
  point.uncompressedOffset = totalOut_;
  point.compressedBit = totalIn_ * 8 - (state & kUnusedBitsMask);
  // The ring holds the newest output before its free space and the oldest after it.
  const std::size_t filled = ring_.size() - stream_.avail_out;
  if (totalOut_ >= static_cast<std::int64_t>(ring_.size())) {
    point.window.assign(ring_.begin() + static_cast<std::ptrdiff_t>(filled), ring_.end());
  }
  point.window.insert(point.window.end(), ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(filled));
  lastPointOffset_ = totalOut_;
  return sink->Add(point);
}

}  // namespace

std::int64_t AccessPointSpacing() { return gAccessPointSpacing; }

void SetAccessPointSpacing(std::int64_t bytes) { gAccessPointSpacing = bytes; }

bool BuildAccessPoints(const std::string& path, AccessPointSink* sink) {
  const OpenFile file(path);
  PointRecorder recorder;
  if (file.fd() >= 0 && recorder.Run(file.fd(), sink)) return true;
  sink->Clear();
  return false;
}

}  // namespace tape
