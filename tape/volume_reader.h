#pragma once
// A volume opened for reading: an archive file or a tape device, read from its start (any format
// and filter libarchive knows) or from a tar header at a known offset, skipping data with seeks
// where the volume allows them; a gzip-compressed tar also from a header at a known offset of its
// decompressed stream, decompressed from an access point before it. A plain header of an
// uncompressed tar at a known offset is read straight from the file, without libarchive.
#include <archive.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tape/decompressed_stream.h"
#include "tape/fault.h"
#include "tape/gzip_access_points.h"
#include "tape/gzip_point_inflater.h"
#include "tape/member_header.h"
#include "tape/tar_header.h"

namespace tape {

struct ArchiveLibrary;

// Takes a block of a member's data at its offset in the member; a fault stops the reading.
using DataSink = std::function<Fault(const void* data, std::size_t size, std::int64_t offset)>;

class VolumeReader {
 public:
  VolumeReader() = default;
  ~VolumeReader();
  VolumeReader(const VolumeReader&) = delete;
  VolumeReader& operator=(const VolumeReader&) = delete;

  // Opens the volume to be walked from its start.
  Fault OpenWhole(const std::string& path);
  // Opens an uncompressed tar volume at the header that starts at the offset.
  Fault OpenTarAt(const std::string& path, std::int64_t offset);
  // Opens a gzip-compressed tar volume at the header that starts at the offset of its
  // decompressed stream, decompressing from the access point (at or before the offset).
  Fault OpenGzipTarAt(const std::string& path, const AccessPoint& point, std::int64_t offset);
  // Opens the decompressed stream of a compressed volume to be walked from its start, as
  // OpenWhole reads what is inside the compression (the stream is read, not owned).
  Fault OpenDecompressed(DecompressedStream* stream);

  // The next member's header; nothing at the end of the volume, or where it is damaged (Damage()
  // then says how).
  std::optional<MemberHeader> NextHeader();
  // What damage ended the walk, if any.
  const Fault& Damage() const { return damage_; }

  // Hands the current member's data to the sink, block by block. A fault of the volume when the
  // archive reports damage or the data ends short of the size its header gives, else the sink's.
  Fault ReadData(const DataSink& sink);
  // Passes over the current member's data; a fault of the volume when it is not all there.
  Fault SkipData();
  // The size of the current member's data: its header's, or where its data ended when the header
  // gives none (known once it has been read).
  std::int64_t DataSize() const { return current_ ? current_->size : 0; }

  // True when header offsets are positions in the volume file itself (an uncompressed tar).
  bool OffsetsAreFilePositions();
  // True when the volume is a tar compressed with gzip.
  bool IsGzipTar();
  // True when what was read is a tar, uncompressed (the stream given OpenDecompressed, say).
  bool IsUncompressedTar();

 private:
  Fault OpenFile(const std::string& path, std::int64_t offset);
  Fault OpenArchive(bool wholeVolume);
  Fault ReadPlainData(const DataSink& sink);
  MemberHeader HeaderOfEntry(archive_entry* entry);
  std::string LastError();

  static la_ssize_t ReadCallback(archive*, void* self, const void** block);
  static la_ssize_t InflatingReadCallback(archive*, void* self, const void** block);
  static la_ssize_t DecompressedReadCallback(archive*, void* self, const void** block);
  static la_int64_t SkipCallback(archive*, void* self, la_int64_t request);
  static la_int64_t SeekCallback(archive*, void* self, la_int64_t offset, int whence);

  const ArchiveLibrary* library_ = nullptr;
  int fd_ = -1;
  archive* archive_ = nullptr;
  bool seekable_ = false;
  std::int64_t start_ = 0;  // where the archive begins in the file
  std::int64_t size_ = 0;   // the file's size, when seekable
  std::vector<char> block_;
  std::size_t nextReadBytes_ = 0;  // how much the next read asks for
  std::unique_ptr<PointInflater> inflater_;  // when decompressing from an access point
  DecompressedStream* decompressed_ = nullptr;  // when reading a volume's stream from its start
  std::int64_t inflatedToDiscard_ = 0;       // what comes before the header from there
  std::optional<TarMember> plain_;           // a plain tar member read without libarchive
  bool plainGiven_ = false;                  // its header has been handed out
  std::optional<MemberHeader> current_;      // the member whose data is next
  Fault damage_;
};

}  // namespace tape
