#include "tape/volume_index.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "tape/whole_file.h"

namespace tape {

namespace {

// Version 2 added the inode and change time to the stamp; an index of version 1 is not current.
constexpr char kIndexHeading[] = "TAPE-INDEX 2";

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

std::string FormatIndex(const VolumeIndex& index) {
  std::ostringstream text;
  const VolumeStamp& stamp = index.stamp;
  text << kIndexHeading << '\n' << Escape(stamp.path) << '\n' << stamp.size << ' ' << stamp.modifiedSeconds << ' '
       << stamp.modifiedNanoseconds << ' ' << stamp.inode << ' ' << stamp.changedSeconds << ' '
       << stamp.changedNanoseconds << ' ' << (index.direct ? 1 : 0) << '\n';
  for (const IndexEntry& entry : index.entries) text << entry.headerOffset << ' ' << Escape(entry.key) << '\n';
  return text.str();
}

}  // namespace

bool StampVolume(const std::string& path, VolumeStamp* stamp) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *stamp = VolumeStamp{path, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec,
                       info.st_ino, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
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
  VolumeStamp& read = loaded.stamp;
  if (!(fields >> read.size >> read.modifiedSeconds >> read.modifiedNanoseconds >> read.inode >> read.changedSeconds >>
        read.changedNanoseconds >> direct)) {
    return false;
  }
  loaded.direct = direct == 1;
  if (!(loaded.stamp == stamp) || !ReadEntries(in, &loaded.entries)) return false;
  *index = std::move(loaded);
  return true;
}

std::string StampLine(const VolumeStamp& stamp) {
  std::ostringstream line;
  line << stamp.size << ' ' << stamp.modifiedSeconds << ' ' << stamp.modifiedNanoseconds << ' ' << stamp.inode << ' '
       << stamp.changedSeconds << ' ' << stamp.changedNanoseconds << ' ' << Escape(stamp.path);
  return line.str();
}

bool ParseStampLine(const std::string& line, VolumeStamp* stamp) {
  std::istringstream fields(line);
  VolumeStamp read;
  if (!(fields >> read.size >> read.modifiedSeconds >> read.modifiedNanoseconds >> read.inode >> read.changedSeconds >>
        read.changedNanoseconds) ||
      fields.get() != ' ') {
    return false;
  }
  std::string path;
  std::getline(fields, path);
  read.path = Unescape(path);
  *stamp = std::move(read);
  return true;
}

bool SaveIndex(int volume, const VolumeIndex& index) { return ReplaceWholeFile(IndexFileName(volume), FormatIndex(index)); }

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
