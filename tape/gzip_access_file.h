#pragma once
// The access points of a gzip-compressed volume, kept beside its index as "tapevolN.gzx" with the
// volume's stamp (points of a volume that has changed are ignored) and a CRC-32 of the whole file
// (a damaged file, which could otherwise decompress to wrong data, is ignored too).
#include <string>
#include <vector>

#include "tape/gzip_access_points.h"
#include "tape/volume_index.h"

namespace tape {

// Writes the points of the volume, or removes its file when there are none; false when the file
// could not be written.
bool SaveAccessPoints(int volume, const VolumeStamp& stamp, const std::vector<AccessPoint>& points);

// Loads the points of a volume when they are whole and match the volume as it is now.
bool LoadCurrentAccessPoints(int volume, const VolumeStamp& stamp, std::vector<AccessPoint>* points);

}  // namespace tape
