#include "tape/volume_index.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tape {

namespace {

constexpr char kIndexHeading[] = "TAPE-INDEX 1";

std::string IndexFileName(int volume) { return "tapevol" + std::to_string(volume) + ".idx"; }

// A text kept on one line: backslash, CR and LF escaped.
std::string Escape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string Unescape(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    const char next = text[++i];
    plain += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return plain;
}

// Reads "offset key" lines; false on a line of another form.
bool ReadEntries(std::istream& in, std::vector<IndexEntry>* entries) {
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    if (space == std::string::npos || space == 0) return false;
    IndexEntry entry;
    try {
      entry.headerOffset = std::stoll(line.substr(0, space));
    } catch (const std::exception&) {
      return false;
    }
    entry.key = Unescape(line.substr(space + 1));
    entries->push_back(std::move(entry));
  }
  return in.eof();
}

}  // namespace

bool StampVolume(const std::string& path, VolumeStamp* stamp) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *stamp = VolumeStamp{path, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
  return true;
}

bool LoadCurrentIndex(int volume, const VolumeStamp& stamp, VolumeIndex* index) {
  std::ifstream in(IndexFileName(volume), std::ios::binary);
  std::string heading, path;
  VolumeIndex loaded;
  int direct = 0;
  if (!std::getline(in, heading) || heading != kIndexHeading || !std::getline(in, path)) return false;
  loaded.stamp.path = Unescape(path);
  std::string stampLine;
  if (!std::getline(in, stampLine)) return false;
  std::istringstream fields(stampLine);
  if (!(fields >> loaded.stamp.size >> loaded.stamp.modifiedSeconds >> loaded.stamp.modifiedNanoseconds >> direct)) {
    return false;
  }
  loaded.direct = direct == 1;
  if (!(loaded.stamp == stamp) || !ReadEntries(in, &loaded.entries)) return false;
  *index = std::move(loaded);
  return true;
}

bool SaveIndex(int volume, const VolumeIndex& index) {
  const std::string name = IndexFileName(volume);
  const std::string temporary = name + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << kIndexHeading << '\n' << Escape(index.stamp.path) << '\n' << index.stamp.size << ' '
        << index.stamp.modifiedSeconds << ' ' << index.stamp.modifiedNanoseconds << ' ' << (index.direct ? 1 : 0)
        << '\n';
    for (const IndexEntry& entry : index.entries) out << entry.headerOffset << ' ' << Escape(entry.key) << '\n';
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  return std::rename(temporary.c_str(), name.c_str()) == 0;
}

const IndexEntry* LastOccurrence(const VolumeIndex& index, const std::string& key, int* occurrences) {
  const IndexEntry* last = nullptr;
  *occurrences = 0;
  for (const IndexEntry& entry : index.entries) {
    if (entry.key != key) continue;
    last = &entry;
    ++*occurrences;
  }
  return last;
}

}  // namespace tape
