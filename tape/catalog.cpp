#include "tape/catalog.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/log/system_log.h"
#include "tape/gzip_access_file.h"
#include "tape/gzip_access_points.h"
#include "tape/gzip_walk_stream.h"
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

// The lines of the members a restore can take, by name: a name seen again replaces its line, or
// drops it when the later member cannot be restored (a restore takes the later member).
class CatalogueLines {
 public:
  void Take(const MemberHeader& member, const std::string& key, std::ostream& err) {
    const auto seen = lineOfKey_.find(key);
    if (const std::string why = WhyNotRestorable(member); !why.empty()) {
      if (seen != lineOfKey_.end()) {
        lines_[seen->second].reset();
        lineOfKey_.erase(seen);
      }
      // A file left out for its name is worth a word; links, devices and directories are not.
      if (member.type == MemberType::kRegular) err << "TAPE: not listed (it " << why << "): " << member.pathname << '\n';
      return;
    }
    CatalogueLine line{member.pathname, std::string(BaseName(member.pathname)), std::max<std::int64_t>(member.size, 0),
                       member.modified.tv_sec};
    if (seen != lineOfKey_.end()) {
      lines_[seen->second] = std::move(line);
    } else {
      lineOfKey_.emplace(key, lines_.size());
      lines_.push_back(std::move(line));
    }
  }

  // Writes the lines whose names fit the columns to out, and the others' names to err.
  void Write(std::ostream& out, std::ostream& err) const {
    for (const std::optional<CatalogueLine>& line : lines_) {
      if (!line) continue;
      if (Listable(line->baseName)) {
        out << FormatLine(*line);
      } else {
        err << "TAPE: not listed (a name must fit " << kCatalogueNameColumns
            << " columns, without spaces or a leading >): " << line->name << '\n';
      }
    }
  }

 private:
  std::vector<std::optional<CatalogueLine>> lines_;
  std::unordered_map<std::string, std::size_t> lineOfKey_;
};

// Saves the index of a volume file walked, and the access points found of a gzip-compressed one,
// unless the file changed during the walk (they would then not be those of the file the stamp
// describes).
void KeepIndex(int volume, const std::string& volumeName, const VolumeIndex& index, AccessPointWriter& points,
               std::ostream& err) {
  VolumeStamp now;
  if (!StampVolume(index.stamp.path, &now) || !(now == index.stamp)) {
    err << "TAPE: " << volumeName << " changed while it was read; its index was not kept\n";
    return;
  }
  const bool pointsKept = points.Save(index.stamp);
  if (!SaveIndex(volume, index) || !pointsKept) err << "TAPE: the index of " << volumeName << " could not be written\n";
}

// The catalogue of a gzip-compressed tar from one decompression, which also finds its access
// points. Nothing when the volume turns out to be anything else, or the file is not one sound
// gzip member with nothing but zeros after it: the volume is then read as any other, libarchive
// saying what is wrong, and what was noted here is dropped.
std::optional<TapeResult> CatalogGzipTar(int volume, const std::string& volumeName, VolumeIndex& index,
                                         std::ostream& out, std::ostream& err) {
  AccessPointWriter points(volume);
  GzipPointStream stream;
  VolumeReader reader;
  if (!stream.Open(index.stamp.path, &points) || reader.OpenDecompressed(&stream)) return std::nullopt;
  CatalogueLines lines;
  std::ostringstream notes;  // what err hears of, once the walk is known to count
  while (std::optional<MemberHeader> member = reader.NextHeader()) {
    // Known from the first header on: a compressed cpio, say, is read once, as any other volume.
    if (!reader.IsUncompressedTar() || reader.SkipData()) return std::nullopt;
    const std::string key = MatchKey(member->pathname);
    index.entries.push_back(IndexEntry{member->headerOffset, key});
    lines.Take(*member, key, notes);
  }
  // Past the end of the tar as well: libarchive may read a file that is not sound to its end
  // (one cut in its trailer, say) as damaged before the end of the tar, and tells how.
  if (reader.Damage() || !reader.IsUncompressedTar() || !stream.ReadToTheEnd()) return std::nullopt;
  err << notes.str();
  lines.Write(out, err);
  index.direct = false;
  KeepIndex(volume, volumeName, index, points, err);
  return TapeResult{};
}

}  // namespace

TapeResult Catalog(int volume, std::ostream& out, std::ostream& err) {
  std::string volumePath;
  if (Fault fault = FindVolume(volume, &volumePath)) return Failure(fault);
  const std::string volumeName = "volume " + std::to_string(volume) + " (" + volumePath + ")";
  // Stamped before the walk: an index is kept only of a volume that did not change meanwhile.
  VolumeIndex index;
  const bool stamped = StampVolume(volumePath, &index.stamp);
  if (stamped && BeginsAsGzip(volumePath)) {
    if (std::optional<TapeResult> result = CatalogGzipTar(volume, volumeName, index, out, err)) return *result;
    index.entries.clear();
  }
  VolumeReader reader;
  if (Fault fault = reader.OpenWhole(volumePath)) return Failure(Fault::Volume(volumeName + " cannot be read: " + fault.why()));

  CatalogueLines lines;
  std::string lastWhole;  // the last member known to be whole
  std::size_t wholeMembers = 0;
  while (std::optional<MemberHeader> member = reader.NextHeader()) {
    // Its data passed over here, so that a member cut short by damage is not listed.
    if (reader.SkipData()) break;
    const std::string key = MatchKey(member->pathname);
    index.entries.push_back(IndexEntry{member->headerOffset, key});
    lines.Take(*member, key, err);
    lastWhole = member->pathname;
    ++wholeMembers;
  }
  if (const Fault& damage = reader.Damage()) {
    // What is whole before the damage is listed, but the catalogue is not the volume's: no index
    // is kept (a restore must not take a member missing from it as missing from the volume).
    lines.Write(out, err);
    const std::string where = lastWhole.empty() ? "from its start" : "after " + lastWhole;
    pc::SystemLog(pc::LogPriority::kError, "TAPE: " + volumeName + " is damaged " + where + ": " + damage.why());
    return Failure(Fault::Volume(volumeName + " is damaged " + where + " (" + damage.why() + "); only the " +
                                 std::to_string(wholeMembers) + " members before it are listed"));
  }
  lines.Write(out, err);
  index.direct = reader.OffsetsAreFilePositions();
  if (stamped) {
    // A second pass, with zlib, as libarchive does not tell where its deflate blocks begin.
    AccessPointWriter points(volume);
    if (reader.IsGzipTar()) BuildAccessPoints(index.stamp.path, &points);
    KeepIndex(volume, volumeName, index, points, err);
  }
  return TapeResult{};
}

}  // namespace tape
