#include "tape/volume_reader.h"

#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tape/archive_library.h"

namespace tape {

namespace {

// Large enough for common tape blocks, small enough to stay in the processor's cache while a
// compressed volume is decompressed; libarchive hands member data out of it without copying.
constexpr std::size_t kReadBlockBytes = 64 * 1024;
// What a file volume reads right after a skip: enough for the next headers, not the next member.
constexpr std::size_t kReadAfterSkipBytes = 16 * 1024;
// What a plain tar member's data is read in.
constexpr std::size_t kPlainReadBytes = 256 * 1024;

MemberType TypeOfEntry(const ArchiveLibrary& library, archive_entry* entry) {
  if (library.entry_hardlink(entry) != nullptr) return MemberType::kHardLink;
  switch (library.entry_filetype(entry)) {
    case AE_IFREG: return MemberType::kRegular;
    case AE_IFDIR: return MemberType::kDirectory;
    case AE_IFLNK: return MemberType::kSymlink;
    case AE_IFCHR:
    case AE_IFBLK: return MemberType::kDevice;
    case AE_IFIFO: return MemberType::kFifo;
    default: return MemberType::kOther;
  }
}

}  // namespace

VolumeReader::~VolumeReader() {
  if (archive_ != nullptr) library_->read_free(archive_);
  if (fd_ >= 0) ::close(fd_);
}

Fault VolumeReader::OpenWhole(const std::string& path) {
  if (Fault fault = OpenFile(path, 0)) return fault;
  return OpenArchive(true);
}

Fault VolumeReader::OpenTarAt(const std::string& path, std::int64_t offset) {
  if (Fault fault = OpenFile(path, offset)) return fault;
  plain_ = ReadPlainTarMember(fd_, offset);
  if (plain_) return {};
  return OpenArchive(false);
}

Fault VolumeReader::OpenGzipTarAt(const std::string& path, const AccessPoint& point, std::int64_t offset) {
  if (point.uncompressedOffset > offset) return Fault::Volume("the access point is past the header");
  if (Fault fault = OpenFile(path, 0)) return fault;
  seekable_ = false;  // libarchive skips by reading: the decompressed stream cannot seek
  inflater_ = std::make_unique<PointInflater>();
  inflatedToDiscard_ = offset - point.uncompressedOffset;
  if (Fault fault = inflater_->Start(fd_, point)) return fault;
  return OpenArchive(false);
}

Fault VolumeReader::OpenDecompressed(DecompressedStream* stream) {
  seekable_ = false;  // skipped by reading through
  decompressed_ = stream;
  return OpenArchive(true);
}

Fault VolumeReader::OpenFile(const std::string& path, std::int64_t offset) {
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return Fault::Volume(std::strerror(errno));
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return Fault::Volume(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return Fault::Volume("it is a directory");
  seekable_ = S_ISREG(info.st_mode);
  size_ = info.st_size;
  start_ = offset;
  if (offset != 0 && (!seekable_ || ::lseek(fd_, offset, SEEK_SET) != offset)) {
    return Fault::Volume("cannot position it");
  }
  return {};
}

Fault VolumeReader::OpenArchive(bool wholeVolume) {
  std::string why;
  library_ = LoadArchiveLibrary(&why);
  if (library_ == nullptr) return Fault::Volume(why);
  block_.resize(kReadBlockBytes);
  nextReadBytes_ = seekable_ ? kReadAfterSkipBytes : kReadBlockBytes;
  archive_ = library_->read_new();
  if (wholeVolume) {
    library_->support_filter_all(archive_);
    library_->support_format_all(archive_);
    library_->support_format_empty(archive_);
    if (seekable_) library_->set_seek_callback(archive_, SeekCallback);
  } else {
    library_->support_format_tar(archive_);
  }
  library_->set_read_callback(archive_, decompressed_ != nullptr ? DecompressedReadCallback
                                        : inflater_              ? InflatingReadCallback
                                                                 : ReadCallback);
  library_->set_skip_callback(archive_, SkipCallback);
  library_->set_callback_data(archive_, this);
  if (library_->open1(archive_) != ARCHIVE_OK) return Fault::Volume(LastError());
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
    reader->library_->set_error(a, errno, "read error: %s", std::strerror(errno));
    return -1;
  }
  *block = reader->block_.data();
  return count;
}

la_ssize_t VolumeReader::InflatingReadCallback(archive* a, void* self, const void** block) {
  auto* reader = static_cast<VolumeReader*>(self);
  auto* into = reinterpret_cast<unsigned char*>(reader->block_.data());
  for (;;) {
    Fault fault;
    const std::int64_t count = reader->inflater_->Read(into, reader->block_.size(), &fault);
    if (count < 0) {
      reader->library_->set_error(a, EIO, "%s", fault.why().c_str());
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

la_ssize_t VolumeReader::DecompressedReadCallback(archive* a, void* self, const void** block) {
  auto* reader = static_cast<VolumeReader*>(self);
  const unsigned char* piece = nullptr;
  const std::int64_t count = reader->decompressed_->Next(&piece);
  if (count < 0) {
    reader->library_->set_error(a, EIO, "the compressed data is not sound");
    return -1;
  }
  *block = piece;
  return static_cast<la_ssize_t>(count);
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

std::optional<MemberHeader> VolumeReader::NextHeader() {
  current_.reset();
  if (damage_) return std::nullopt;
  if (plain_) {
    if (plainGiven_) return std::nullopt;
    plainGiven_ = true;
    current_ = plain_->header;
    current_->headerOffset = start_;
    return current_;
  }
  archive_entry* entry = nullptr;
  const int status = library_->next_header(archive_, &entry);
  if (status == ARCHIVE_EOF) return std::nullopt;
  // A warning is about the header's text (a name in another character set, say), not its data;
  // anything else (a header that can be skipped only by guessing where the next one is) is damage.
  if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
    damage_ = Fault::Volume(LastError());
    return std::nullopt;
  }
  current_ = HeaderOfEntry(entry);
  return current_;
}

// The pathname a member is known by: libarchive's own, else the UTF-8 one of a format that
// stores only that.
MemberHeader VolumeReader::HeaderOfEntry(archive_entry* entry) {
  MemberHeader header;
  const char* name = library_->entry_pathname(entry);
  if (name == nullptr) name = library_->entry_pathname_utf8(entry);
  if (name != nullptr) header.pathname = name;
  header.type = TypeOfEntry(*library_, entry);
  const char* link = header.type == MemberType::kHardLink ? library_->entry_hardlink(entry)
                                                            : library_->entry_symlink(entry);
  if (link != nullptr) header.linkTarget = link;
  header.size = library_->entry_size_is_set(entry) ? library_->entry_size(entry) : -1;
  header.permissions = library_->entry_perm(entry);
  header.modified = timespec{library_->entry_mtime(entry), library_->entry_mtime_nsec(entry)};
  header.headerOffset = start_ + library_->header_position(archive_);
  return header;
}

Fault VolumeReader::ReadData(const DataSink& sink) {
  if (!current_) return Fault::Volume("no member is being read");
  if (plain_) return ReadPlainData(sink);
  // How far the data reached: the end of the last block, or where the archive says it ends (past
  // a hole at the end of a sparse file, or short of the header's size when data is missing).
  std::int64_t reached = 0;
  for (;;) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int status = library_->data_block(archive_, &block, &size, &offset);
    if (status == ARCHIVE_EOF) {
      reached = std::max<std::int64_t>(reached, offset);
      break;
    }
    // A warning here is a damaged member: a zip member whose CRC does not match, say.
    if (status != ARCHIVE_OK) return damage_ = Fault::Volume(LastError());
    if (Fault fault = sink(block, size, offset)) return fault;
    reached = std::max<std::int64_t>(reached, offset + static_cast<std::int64_t>(size));
  }
  if (current_->size < 0) {
    current_->size = reached;
  } else if (reached != current_->size) {
    return damage_ = Fault::Volume(current_->pathname + " has " + std::to_string(reached) + " of the " +
                              std::to_string(current_->size) + " bytes its header gives");
  }
  return {};
}

Fault VolumeReader::ReadPlainData(const DataSink& sink) {
  block_.resize(kPlainReadBytes);
  std::int64_t done = 0;
  while (done < current_->size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(current_->size - done, kPlainReadBytes));
    const ssize_t count = ::pread(fd_, block_.data(), want, plain_->dataOffset + done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return damage_ = Fault::Volume(std::string("read error: ") + std::strerror(errno));
    if (count == 0) {
      return damage_ = Fault::Volume(current_->pathname + " has " + std::to_string(done) + " of the " +
                                std::to_string(current_->size) + " bytes its header gives");
    }
    if (Fault fault = sink(block_.data(), static_cast<std::size_t>(count), done)) return fault;
    done += count;
  }
  return {};
}

Fault VolumeReader::SkipData() {
  if (plain_ || !current_) return {};
  if (library_->data_skip(archive_) < ARCHIVE_WARN) return damage_ = Fault::Volume(LastError());
  return {};
}

bool VolumeReader::OffsetsAreFilePositions() {
  if (archive_ == nullptr) return plain_.has_value();
  const bool uncompressed =
      library_->filter_count(archive_) == 1 && library_->filter_code(archive_, 0) == ARCHIVE_FILTER_NONE;
  const bool tar = (library_->format(archive_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
  return seekable_ && uncompressed && tar;
}

bool VolumeReader::IsGzipTar() {
  if (archive_ == nullptr) return false;
  const bool gzip = library_->filter_count(archive_) == 2 && library_->filter_code(archive_, 0) == ARCHIVE_FILTER_GZIP;
  const bool tar = (library_->format(archive_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
  return gzip && tar;
}

bool VolumeReader::IsUncompressedTar() {
  if (archive_ == nullptr) return false;
  const bool uncompressed =
      library_->filter_count(archive_) == 1 && library_->filter_code(archive_, 0) == ARCHIVE_FILTER_NONE;
  const bool tar = (library_->format(archive_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
  return uncompressed && tar;
}

std::string VolumeReader::LastError() {
  const char* text = library_->error_string(archive_);
  return text != nullptr ? text : "unknown archive error";
}

}  // namespace tape
