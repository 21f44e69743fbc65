#pragma once
// The access points of a gzip-compressed volume, kept beside its index as "tapevolN.gzx": a table
// of the points with the volume's stamp (points of a volume that has changed are ignored), then
// their windows. The table and each window carry a CRC-32, so that a damaged file, which could
// otherwise decompress to wrong data, is ignored; a restore reads the table and one window only.
#include <cstdint>
#include <string>
#include <vector>

#include "tape/gzip_access_points.h"
#include "tape/volume_index.h"

namespace tape {

// Gathers the points of a volume as they are found and writes its file: their rows are kept in
// memory and their windows in an unlinked temporary file beside it, so that memory does not grow
// with the volume (a point per 8 MiB of output would otherwise hold 32 KiB each).
class AccessPointWriter : public AccessPointSink {
 public:
  explicit AccessPointWriter(int volume);
  ~AccessPointWriter() override;
  AccessPointWriter(const AccessPointWriter&) = delete;
  AccessPointWriter& operator=(const AccessPointWriter&) = delete;

  bool Add(const AccessPoint& point) override;
  void Clear() override;

  // Writes the points taken, or removes the volume's file when there are none; false when the
  // file could not be written (it is then unchanged).
  bool Save(const VolumeStamp& stamp);

 private:
  bool CopyWindowsTo(int fd) const;

  int volume_;
  int windowsFd_ = -1;           // the windows taken, one after another
  std::int64_t windowBytes_ = 0;  // how many bytes of windows it holds
  std::size_t pointCount_ = 0;
  std::string rows_;              // the table's line for each point taken
  bool failed_ = false;           // a window could not be kept
};

// Loads the points of a volume, without their windows, when the table is whole and matches the
// volume as it is now.
bool LoadCurrentAccessTable(int volume, const VolumeStamp& stamp, std::vector<AccessPoint>* points);

// Loads the last point at or before the offset of the decompressed stream, with its window; false
// when there is none, or the file is stale or damaged.
bool LoadAccessPointBefore(int volume, const VolumeStamp& stamp, std::int64_t offset, AccessPoint* point);

}  // namespace tape
