#include "tape/volume_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tape {

namespace {

// Large enough for common tape blocks, small enough to stay in the processor's cache while a
// compressed volume is decompressed; libarchive hands member data out of it without copying.
constexpr std::size_t kReadBlockBytes = 64 * 1024;
// What a file volume reads right after a skip: enough for the next headers, not the next member.
constexpr std::size_t kReadAfterSkipBytes = 16 * 1024;

}  // namespace

VolumeReader::~VolumeReader() {
  if (archive_ != nullptr) archive_read_free(archive_);
  if (fd_ >= 0) ::close(fd_);
}

std::string VolumeReader::OpenWhole(const std::string& path) {
  std::string error = OpenFile(path, 0);
  return error.empty() ? OpenArchive(true) : error;
}

std::string VolumeReader::OpenTarAt(const std::string& path, std::int64_t offset) {
  std::string error = OpenFile(path, offset);
  return error.empty() ? OpenArchive(false) : error;
}

std::string VolumeReader::OpenGzipTarAt(const std::string& path, const AccessPoint& point, std::int64_t offset) {
  if (point.uncompressedOffset > offset) return "the access point is past the header";
  if (std::string error = OpenFile(path, 0); !error.empty()) return error;
  seekable_ = false;  // libarchive skips by reading: the decompressed stream cannot seek
  inflater_ = std::make_unique<PointInflater>();
  inflatedToDiscard_ = offset - point.uncompressedOffset;
  if (std::string error = inflater_->Start(fd_, point); !error.empty()) return error;
  return OpenArchive(false);
}

std::string VolumeReader::OpenFile(const std::string& path, std::int64_t offset) {
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return std::strerror(errno);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "it is a directory";
  seekable_ = S_ISREG(info.st_mode);
  size_ = info.st_size;
  start_ = offset;
  if (offset != 0 && (!seekable_ || ::lseek(fd_, offset, SEEK_SET) != offset)) return "cannot position it";
  block_.resize(kReadBlockBytes);
  nextReadBytes_ = seekable_ ? kReadAfterSkipBytes : kReadBlockBytes;
  return {};
}

std::string VolumeReader::OpenArchive(bool wholeVolume) {
  archive_ = archive_read_new();
  if (wholeVolume) {
    archive_read_support_filter_all(archive_);
    archive_read_support_format_all(archive_);
    archive_read_support_format_empty(archive_);
    if (seekable_) archive_read_set_seek_callback(archive_, SeekCallback);
  } else {
    archive_read_support_format_tar(archive_);
  }
  archive_read_set_read_callback(archive_, inflater_ ? InflatingReadCallback : ReadCallback);
  archive_read_set_skip_callback(archive_, SkipCallback);
  archive_read_set_callback_data(archive_, this);
  if (archive_read_open1(archive_) != ARCHIVE_OK) return LastError();
  return {};
}

la_ssize_t VolumeReader::ReadCallback(archive* a, void* self, const void** block) {
  auto* reader = static_cast<VolumeReader*>(self);
  // Reads grow again while a member's data is read through.
  const std::size_t size = reader->nextReadBytes_;
  reader->nextReadBytes_ = std::min(size * 2, reader->block_.size());
  ssize_t count;
  do {
    count = ::read(reader->fd_, reader->block_.data(), size);
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    archive_set_error(a, errno, "read error: %s", std::strerror(errno));
    return -1;
  }
  *block = reader->block_.data();
  return count;
}

la_ssize_t VolumeReader::InflatingReadCallback(archive* a, void* self, const void** block) {
  auto* reader = static_cast<VolumeReader*>(self);
  auto* into = reinterpret_cast<unsigned char*>(reader->block_.data());
  for (;;) {
    std::string error;
    const std::int64_t count = reader->inflater_->Read(into, reader->block_.size(), &error);
    if (count < 0) {
      archive_set_error(a, EIO, "%s", error.c_str());
      return -1;
    }
    // The stream libarchive sees begins at the header: what comes before it is dropped.
    const std::int64_t dropped = std::min(count, reader->inflatedToDiscard_);
    reader->inflatedToDiscard_ -= dropped;
    if (count == 0 || dropped < count) {
      *block = into + dropped;
      return static_cast<la_ssize_t>(count - dropped);
    }
  }
}

la_int64_t VolumeReader::SkipCallback(archive*, void* self, la_int64_t request) {
  auto* reader = static_cast<VolumeReader*>(self);
  if (!reader->seekable_ || request <= 0) return 0;
  const off_t now = ::lseek(reader->fd_, 0, SEEK_CUR);
  if (now < 0) return 0;
  // Never past the end: libarchive then reads what is left and sees the volume is cut short.
  const la_int64_t skip = std::min<la_int64_t>(request, reader->size_ - now);
  if (skip <= 0 || ::lseek(reader->fd_, skip, SEEK_CUR) < 0) return 0;
  reader->nextReadBytes_ = kReadAfterSkipBytes;
  return skip;
}

la_int64_t VolumeReader::SeekCallback(archive*, void* self, la_int64_t offset, int whence) {
  auto* reader = static_cast<VolumeReader*>(self);
  if (whence == SEEK_SET) offset += reader->start_;
  const off_t position = ::lseek(reader->fd_, offset, whence);
  return position < 0 ? ARCHIVE_FATAL : position - reader->start_;
}

archive_entry* VolumeReader::NextHeader(std::string* error) {
  archive_entry* entry = nullptr;
  const int status = archive_read_next_header(archive_, &entry);
  if (status == ARCHIVE_EOF) return nullptr;
  if (status < ARCHIVE_WARN) {
    *error = LastError();
    return nullptr;
  }
  return entry;
}

std::int64_t VolumeReader::HeaderOffset() { return start_ + archive_read_header_position(archive_); }

bool VolumeReader::OffsetsAreFilePositions() {
  const bool uncompressed = archive_filter_count(archive_) == 1 && archive_filter_code(archive_, 0) == ARCHIVE_FILTER_NONE;
  const bool tar = (archive_format(archive_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
  return seekable_ && uncompressed && tar;
}

bool VolumeReader::IsGzipTar() {
  const bool gzip = archive_filter_count(archive_) == 2 && archive_filter_code(archive_, 0) == ARCHIVE_FILTER_GZIP;
  const bool tar = (archive_format(archive_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
  return gzip && tar;
}

std::string VolumeReader::LastError() {
  const char* text = archive_error_string(archive_);
  return text != nullptr ? text : "unknown archive error";
}

}  // namespace tape
