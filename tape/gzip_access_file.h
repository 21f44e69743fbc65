#pragma once
// The access points of a gzip-compressed volume, kept beside its index as "tapevolN.gzx": a table
// of the points with the volume's stamp (points of a volume that has changed are ignored), then
// their windows. The table and each window carry a CRC-32, so that a damaged file, which could
// otherwise decompress to wrong data, is ignored; a restore reads the table and one window only.
#include <cstdint>
#include <vector>

#include "tape/gzip_access_points.h"
#include "tape/volume_index.h"

namespace tape {

// Writes the points of the volume, or removes its file when there are none; false when the file
// could not be written.
bool SaveAccessPoints(int volume, const VolumeStamp& stamp, const std::vector<AccessPoint>& points);

// Loads the points of a volume, without their windows, when the table is whole and matches the
// volume as it is now.
bool LoadCurrentAccessTable(int volume, const VolumeStamp& stamp, std::vector<AccessPoint>* points);

// Loads the last point at or before the offset of the decompressed stream, with its window; false
// when there is none, or the file is stale or damaged.
bool LoadAccessPointBefore(int volume, const VolumeStamp& stamp, std::int64_t offset, AccessPoint* point);

}  // namespace tape
