/*
 * Resumes raw deflate decompression in the middle of a volume file. Start seeks to the point's
 * block and hands zlib the leftover bits of a split byte and the output that came before; Read
 * then pulls compressed chunks from the descriptor as output is wanted. Start must succeed before
 * Read is called, and nothing else may move the descriptor's file position in between, because
 * each refill reads on from it.
 */
#include "tape/gzip_point_inflater.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tape {

namespace {

constexpr std::size_t kInputChunkBytes = 64 * 1024;
// zlib's windowBits for raw deflate data (no header) with the largest window.
constexpr int kRawDeflateWindowBits = -15;
constexpr int kBitsPerByte = 8;

Fault ZlibFault(const z_stream& stream, const char* what) {
  return Fault::Volume(std::string(what) + ": " + (stream.msg != nullptr ? stream.msg : "zlib error"));
}

}  // namespace

PointInflater::~PointInflater() {
  if (started_) inflateEnd(&stream_);
}

Fault PointInflater::Start(int fd, const AccessPoint& point) {
  fd_ = fd;
  input_.resize(kInputChunkBytes);
  if (inflateInit2(&stream_, kRawDeflateWindowBits) != Z_OK) return ZlibFault(stream_, "cannot decompress");
  // Set only once zlib's state exists, so the destructor ends no stream that was never set up.
  started_ = true;
  // A block may begin inside a byte: its first bits are then the high bits of that byte.
  const off_t byte = static_cast<off_t>(point.compressedBit / kBitsPerByte);
  // For compressedBit 8003 the byte is 1000 and bitsIntoByte is 3: that byte is read by itself,
  // its low 3 bits are shifted away and the other 5 are primed.
  const int bitsIntoByte = static_cast<int>(point.compressedBit % kBitsPerByte);
  if (::lseek(fd_, byte, SEEK_SET) != byte) return Fault::Volume("cannot position it");
  if (bitsIntoByte != 0) {
    unsigned char first = 0;
    ssize_t count;
    do {
      count = ::read(fd_, &first, 1);
    } while (count < 0 && errno == EINTR);
    if (count != 1) return Fault::Volume("cannot read it");
    if (inflatePrime(&stream_, kBitsPerByte - bitsIntoByte, first >> bitsIntoByte) != Z_OK) {
      return ZlibFault(stream_, "cannot decompress");
    }
  }
  if (!point.window.empty() &&
      inflateSetDictionary(&stream_, point.window.data(), static_cast<uInt>(point.window.size())) != Z_OK) {
    return ZlibFault(stream_, "cannot decompress");
  }
  return {};
}

std::int64_t PointInflater::Read(unsigned char* into, std::size_t capacity, Fault* fault) {
  stream_.next_out = into;
  stream_.avail_out = static_cast<uInt>(capacity);
  // One inflate call may use up its input without yielding a byte, so the loop runs until there is
  // some output; 0 is returned only at the end.
  while (stream_.avail_out == capacity && !ended_) {
    if (stream_.avail_in == 0) {
      ssize_t count;
      do {
        count = ::read(fd_, input_.data(), input_.size());
      } while (count < 0 && errno == EINTR);
      if (count < 0) {
        *fault = Fault::Volume(std::string("read error: ") + std::strerror(errno));
        return -1;
      }
      if (count == 0) {
        *fault = Fault::Volume("the compressed data is cut short");
        return -1;
      }
      stream_.next_in = input_.data();
      stream_.avail_in = static_cast<uInt>(count);
    }
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      ended_ = true;
    } else if (status != Z_OK) {
      *fault = ZlibFault(stream_, "cannot decompress");
      return -1;
    }
  }
  return static_cast<std::int64_t>(capacity - stream_.avail_out);
}

}  // namespace tape
