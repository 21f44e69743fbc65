#include "tape/catalog.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tape/gzip_access_file.h"
#include "tape/gzip_access_points.h"
#include "tape/member_name.h"
#include "tape/volume_index.h"
#include "tape/volume_reader.h"
#include "tape/volume_table.h"

namespace tape {

namespace {

struct CatalogueLine {
  std::string name;
  std::string baseName;
  std::int64_t size = 0;
  std::time_t modified = 0;
};

// A base name a caller can type and the night run can pass on: it fits the name columns, holds
// no white space or control character (the DOS command line would split or cut it) and does not
// begin with > (the command line would take it for the redirection of the output).
bool Listable(std::string_view baseName) {
  if (baseName.empty() || baseName.size() > kCatalogueNameColumns || baseName.front() == '>') return false;
  for (char c : baseName) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
  }
  return true;
}

std::string FormatLine(const CatalogueLine& line) {
  std::tm local{};
  localtime_r(&line.modified, &local);
  char text[96];
  std::snprintf(text, sizeof text, "%-12s %12lld  %02d-%02d-%04d\r\n", line.baseName.c_str(),
                static_cast<long long>(line.size), local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return text;
}

// Saves the index of a volume file walked, and the access points of a gzip-compressed one, unless
// the file changed during the walk (they would then not be those of the file the stamp describes).
void KeepIndex(int volume, const std::string& volumePath, const VolumeIndex& index,
               AccessPointWriter& points, std::ostream& err) {
  const std::string volumeName = "volume " + std::to_string(volume) + " (" + volumePath + ")";
  VolumeStamp now;
  if (!StampVolume(volumePath, &now) || !(now == index.stamp)) {
    err << "TAPE: " << volumeName << " changed while it was read; its index was not kept\n";
    return;
  }
  const bool pointsKept = points.Save(index.stamp);
  if (!SaveIndex(volume, index) || !pointsKept) err << "TAPE: the index of " << volumeName << " could not be written\n";
}

}  // namespace

TapeResult Catalog(int volume, std::ostream& out, std::ostream& err) {
  std::string volumePath;
  if (TapeResult found = FindVolume(volume, &volumePath); found.exitCode != exit_code::kDone) return found;
  const std::string volumeName = "volume " + std::to_string(volume) + " (" + volumePath + ")";
  // Stamped before the walk: an index is kept only of a volume that did not change meanwhile.
  VolumeIndex index;
  const bool stamped = StampVolume(volumePath, &index.stamp);
  VolumeReader reader;
  if (const std::string failure = reader.OpenWhole(volumePath); !failure.empty()) {
    return Failure(volumeName + " cannot be read: " + failure);
  }

  // A name seen again replaces its line, or drops it when the later member is not a regular
  // file (a restore takes the later member).
  std::vector<std::optional<CatalogueLine>> lines;
  std::unordered_map<std::string, std::size_t> lineOfKey;
  std::string error;
  while (archive_entry* entry = reader.NextHeader(&error)) {
    const char* pathname = archive_entry_pathname(entry);
    if (pathname == nullptr) pathname = archive_entry_pathname_utf8(entry);
    if (pathname == nullptr) continue;
    const std::string key = MatchKey(pathname);
    index.entries.push_back(IndexEntry{reader.HeaderOffset(), key});
    const auto seen = lineOfKey.find(key);
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
      if (seen != lineOfKey.end()) {
        lines[seen->second].reset();
        lineOfKey.erase(seen);
      }
      continue;
    }
    CatalogueLine line{pathname, std::string(BaseName(pathname)), archive_entry_size(entry), archive_entry_mtime(entry)};
    if (seen != lineOfKey.end()) {
      lines[seen->second] = std::move(line);
    } else {
      lineOfKey.emplace(key, lines.size());
      lines.push_back(std::move(line));
    }
  }
  if (!error.empty()) return Failure(volumeName + " cannot be read: " + error);

  for (const std::optional<CatalogueLine>& line : lines) {
    if (!line) continue;
    if (Listable(line->baseName)) {
      out << FormatLine(*line);
    } else {
      err << "TAPE: not listed (a name must fit " << kCatalogueNameColumns
          << " columns, without spaces or a leading >): " << line->name << '\n';
    }
  }
  index.direct = reader.OffsetsAreFilePositions();
  if (stamped) {
    // A second pass, with zlib, as libarchive does not tell where its deflate blocks begin.
    AccessPointWriter points(volume);
    if (reader.IsGzipTar()) BuildAccessPoints(volumePath, &points);
    KeepIndex(volume, volumePath, index, points, err);
  }
  return TapeResult{};
}

}  // namespace tape
