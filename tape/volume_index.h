#pragma once
// The index of a volume, kept beside tape.cfg as "tapevolN.idx": for each match key, the header
// offsets of its members, with the volume's path, size, inode and times, so that an index of a
// volume that has changed since (rewritten in place, or replaced by a copy keeping size and time)
// is noticed and ignored.
//
// The keys are sorted and laid out in checksummed pages of one size, so that a restore finds one
// key by a binary search that reads and checks a handful of pages, whatever the number of members:
//
//   "TAPE-INDEX 4\n"
//   header: page bytes (u32), pages (u64), keys (u64), members (u64), direct (u8),
//           stamp length (u32), the stamp line, CRC-32 of the header before it (u32)
//   pages:  CRC-32 of the rest of the page (u32), records (u32), then each record: key length
//           (u32), offsets (u32), the key, each offset (u64, in volume order); zeros to the end
//
// Numbers are little-endian. A file whose length is not that of its header and pages, or a page
// read whose CRC does not match, makes the index not current.
#include <cstdint>
#include <optional>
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

// What a current index says of one key.
struct IndexAnswer {
  bool direct = false;              // the offsets are positions in the volume file
  int occurrences = 0;              // how many members have the key (0: none on the volume)
  std::int64_t lastHeaderOffset = 0;  // where the last of them starts
};

// The stamp of a volume that is a regular file; false for a tape device or a missing file.
bool StampVolume(const std::string& path, VolumeStamp* stamp);

// The stamp as one line of text, and back, for the files kept with the index.
std::string StampLine(const VolumeStamp& stamp);
bool ParseStampLine(const std::string& line, VolumeStamp* stamp);

// What the index of a volume says of the key, reading only the pages the search needs; nothing
// when there is no index or it is not current (stale, cut short or damaged where it was read).
std::optional<IndexAnswer> LookUpInIndex(int volume, const VolumeStamp& stamp, const std::string& key);

// Loads the whole index of a volume when there is one and it matches the volume as it is now.
bool LoadCurrentIndex(int volume, const VolumeStamp& stamp, VolumeIndex* index);

// Writes the index (whole, through a temporary file of its own, so that runs at the same time do
// not mix); false when it could not be written.
bool SaveIndex(int volume, const VolumeIndex& index);

// The file name of a volume's index.
std::string IndexFileName(int volume);

}  // namespace tape
