#pragma once
// The index of a volume, kept beside tape.cfg as "tapevolN.idx": the match key and header offset
// of each member, with the volume's path, size, inode and times, so that an index of a volume
// that has changed since (rewritten in place, or replaced by a copy keeping size and time) is
// noticed and ignored.
#include <cstdint>
#include <string>
#include <vector>

namespace tape {

// What identifies the contents of a volume file.
struct VolumeStamp {
  std::string path;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::uint64_t inode = 0;
  std::int64_t changedSeconds = 0;  // the inode's change time, which no copy can set
  std::int64_t changedNanoseconds = 0;
  bool operator==(const VolumeStamp&) const = default;
};

struct IndexEntry {
  std::int64_t headerOffset = 0;
  std::string key;
};

struct VolumeIndex {
  VolumeStamp stamp;
  // True when the offsets are positions in the volume file (an uncompressed tar).
  bool direct = false;
  std::vector<IndexEntry> entries;  // in volume order
};

// The stamp of a volume that is a regular file; false for a tape device or a missing file.
bool StampVolume(const std::string& path, VolumeStamp* stamp);

// The stamp as one line of text, and back, for the files kept with the index.
std::string StampLine(const VolumeStamp& stamp);
bool ParseStampLine(const std::string& line, VolumeStamp* stamp);

// Loads the index of a volume when there is one and it matches the volume as it is now.
bool LoadCurrentIndex(int volume, const VolumeStamp& stamp, VolumeIndex* index);

// Writes the index (whole, through a temporary file of its own, so that runs at the same time do
// not mix); false when it could not be written.
bool SaveIndex(int volume, const VolumeIndex& index);

// The last entry with the key and how many entries have it (0 and nullptr when none).
const IndexEntry* LastOccurrence(const VolumeIndex& index, const std::string& key, int* occurrences);

}  // namespace tape
