/*
 * Feeds a volume file through ISA-L's inflate, one output buffer at a time. Open must succeed
 * before Next, which relies on the inflater it sets up. The ended and failed states are final:
 * later calls answer 0 or -1 without reading further.
 */
#include "tape/gzip_walk_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tape/volume_reads.h"

namespace tape {

namespace {

constexpr std::size_t kInputBytes = 256 * 1024;
constexpr std::size_t kOutputBytes = 256 * 1024;

}  // namespace

bool BeginsAsGzip(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  unsigned char magic[3] = {};
  // A file shorter than three bytes gives a short count and so is not gzip.
  const bool gzip = ::pread(fd, magic, sizeof magic, 0) == sizeof magic && magic[0] == 0x1F && magic[1] == 0x8B &&
                    magic[2] == 8;
  ::close(fd);
  return gzip;
}

GzipWalkStream::GzipWalkStream() : input_(kInputBytes), output_(kOutputBytes) {}

GzipWalkStream::~GzipWalkStream() {
  if (fd_ >= 0) ::close(fd_);
}

bool GzipWalkStream::Open(const std::string& path) {
  library_ = LoadIsalLibrary();
  if (library_ == nullptr) return false;
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return false;
  inflater_ = std::make_unique<inflate_state>();
  library_->inflate_init(inflater_.get());
  // Set after inflate_init, which resets this field.
  inflater_->crc_flag = ISAL_GZIP;  // the gzip header read, the trailer's CRC and length checked
  return true;
}

std::int64_t GzipWalkStream::Next(const unsigned char** piece) {
  if (state_ == State::kFailed) return -1;
  if (state_ == State::kEnded) return 0;
  inflate_state& inflater = *inflater_;
  for (;;) {
    if (inflater.avail_in == 0) {
      const ssize_t count = ReadSome(fd_, input_.data(), input_.size());
      if (count <= 0) return Fail();  // unreadable, or cut short
      inflater.next_in = input_.data();
      inflater.avail_in = static_cast<std::uint32_t>(count);
    }
    // Each pass writes from the buffer's start, over the piece handed out before; the inflater
    // keeps the history it refers back to in its own state.
    inflater.next_out = output_.data();
    inflater.avail_out = static_cast<std::uint32_t>(output_.size());
    if (library_->inflate(&inflater) != ISAL_DECOMP_OK) return Fail();
    const std::int64_t produced = static_cast<std::int64_t>(output_.size() - inflater.avail_out);
    if (inflater.block_state == ISAL_BLOCK_FINISH) {
      // Checked before the last piece is handed out, so trailing data fails the stream instead of
      // ending it.
      if (!OnlyZerosFollow()) return Fail();
      state_ = State::kEnded;
    }
    // A pass may yield nothing, as when the input held only header bytes; returning 0 then would
    // read as the end.
    if (produced > 0 || state_ == State::kEnded) {
      *piece = output_.data();
      return produced;
    }
  }
}

bool GzipWalkStream::ReadToTheEnd() {
  const unsigned char* piece = nullptr;
  std::int64_t count;
  while ((count = Next(&piece)) > 0) {
  }
  return count == 0;
}

std::int64_t GzipWalkStream::Fail() {
  state_ = State::kFailed;
  return -1;
}

// True when the input left after the gzip member and the rest of the file are all zero.
bool GzipWalkStream::OnlyZerosFollow() {
  // Qualified because this method's own name hides the function it calls.
  return tape::OnlyZerosFollow(fd_, inflater_->next_in, inflater_->avail_in, input_.data(), input_.size());
}

}  // namespace tape
