#pragma once
// A volume opened for libarchive: an archive file or a tape device, read from its start (any
// format and filter libarchive knows) or from a tar header at a known offset, skipping data with
// seeks where the volume allows them; a gzip-compressed tar also from a header at a known offset
// of its decompressed stream, decompressed from an access point before it.
#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tape/gzip_access_points.h"
#include "tape/gzip_point_inflater.h"

namespace tape {

class VolumeReader {
 public:
  VolumeReader() = default;
  ~VolumeReader();
  VolumeReader(const VolumeReader&) = delete;
  VolumeReader& operator=(const VolumeReader&) = delete;

  // Opens the volume to be walked from its start. Returns an empty text or why it failed.
  std::string OpenWhole(const std::string& path);
  // Opens an uncompressed tar volume at the header that starts at the offset.
  std::string OpenTarAt(const std::string& path, std::int64_t offset);
  // Opens a gzip-compressed tar volume at the header that starts at the offset of its
  // decompressed stream, decompressing from the access point (at or before the offset).
  std::string OpenGzipTarAt(const std::string& path, const AccessPoint& point, std::int64_t offset);

  // The next member's header, or nullptr at the end; *error is set when the volume is unreadable.
  archive_entry* NextHeader(std::string* error);
  // Where the current member's header starts in the volume's (uncompressed) stream.
  std::int64_t HeaderOffset();
  // True when header offsets are positions in the volume file itself (an uncompressed tar).
  bool OffsetsAreFilePositions();
  // True when the volume is a tar compressed with gzip.
  bool IsGzipTar();

  archive* Archive() { return archive_; }
  // libarchive's description of the last failure.
  std::string LastError();

 private:
  std::string OpenFile(const std::string& path, std::int64_t offset);
  std::string OpenArchive(bool wholeVolume);

  static la_ssize_t ReadCallback(archive*, void* self, const void** block);
  static la_ssize_t InflatingReadCallback(archive*, void* self, const void** block);
  static la_int64_t SkipCallback(archive*, void* self, la_int64_t request);
  static la_int64_t SeekCallback(archive*, void* self, la_int64_t offset, int whence);

  int fd_ = -1;
  archive* archive_ = nullptr;
  bool seekable_ = false;
  std::int64_t start_ = 0;  // where the archive begins in the file
  std::int64_t size_ = 0;   // the file's size, when seekable
  std::vector<char> block_;
  std::size_t nextReadBytes_ = 0;  // how much the next read asks for
  std::unique_ptr<PointInflater> inflater_;  // when decompressing from an access point
  std::int64_t inflatedToDiscard_ = 0;       // what comes before the header from there
};

}  // namespace tape
