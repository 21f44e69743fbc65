#include "tape/catalog.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/log/system_log.h"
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

// Saves the index of a volume file walked, and the access points of a gzip-compressed one, unless
// the file changed during the walk (they would then not be those of the file the stamp describes).
void KeepIndex(int volume, const std::string& volumeName, const VolumeIndex& index, bool gzipTar,
               std::ostream& err) {
  // A second pass, with zlib, as libarchive does not tell where its deflate blocks begin.
  AccessPointWriter points(volume);
  if (gzipTar) BuildAccessPoints(index.stamp.path, &points);
  VolumeStamp now;
  if (!StampVolume(index.stamp.path, &now) || !(now == index.stamp)) {
    err << "TAPE: " << volumeName << " changed while it was read; its index was not kept\n";
    return;
  }
  const bool pointsKept = points.Save(index.stamp);
  if (!SaveIndex(volume, index) || !pointsKept) err << "TAPE: the index of " << volumeName << " could not be written\n";
}

}  // namespace

TapeResult Catalog(int volume, std::ostream& out, std::ostream& err) {
  std::string volumePath;
  if (Fault fault = FindVolume(volume, &volumePath)) return Failure(fault);
  const std::string volumeName = "volume " + std::to_string(volume) + " (" + volumePath + ")";
  // Stamped before the walk: an index is kept only of a volume that did not change meanwhile.
  VolumeIndex index;
  const bool stamped = StampVolume(volumePath, &index.stamp);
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
  if (stamped) KeepIndex(volume, volumeName, index, reader.IsGzipTar(), err);
  return TapeResult{};
}

}  // namespace tape
