#include "tape/volume_index.h"

#include <sys/stat.h>

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "tape/whole_file.h"

namespace tape {

namespace {

// Version 2 added the inode and change time to the stamp, version 3 the closing line that counts
// the entries and checksums the file; an index of an earlier version is not current.
constexpr char kIndexHeading[] = "TAPE-INDEX 3";
constexpr char kClosingWord[] = "end";

std::string IndexFileName(int volume) { return "tapevol" + std::to_string(volume) + ".idx"; }

unsigned long Checksum(const std::string& text) {
  return ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
}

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
  // A cut-short or damaged index would name too few or wrong occurrences of a member, and so an
  // older copy: the closing line lets a reader tell a whole index from any other.
  const std::string body = text.str();
  return body + kClosingWord + ' ' + std::to_string(index.entries.size()) + ' ' + std::to_string(Checksum(body)) + '\n';
}

// The index's text without its closing line, when that line says the text is whole; else false.
bool TakeWholeBody(std::string text, std::string* body, std::size_t* entryCount) {
  if (text.empty() || text.back() != '\n') return false;
  text.pop_back();
  const std::size_t lineStart = text.rfind('\n');
  if (lineStart == std::string::npos) return false;
  std::istringstream closing(text.substr(lineStart + 1));
  std::string word;
  std::size_t count = 0;
  unsigned long checksum = 0;
  if (!(closing >> word >> count >> checksum) || word != kClosingWord || !closing.eof()) return false;
  *body = text.substr(0, lineStart + 1);
  if (Checksum(*body) != checksum) return false;
  *entryCount = count;
  return true;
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
  std::ifstream file(IndexFileName(volume), std::ios::binary);
  std::string body;
  std::size_t entryCount = 0;
  if (!TakeWholeBody(std::string(std::istreambuf_iterator<char>(file), {}), &body, &entryCount)) return false;
  std::istringstream in(body);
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
  if (!(loaded.stamp == stamp) || !ReadEntries(in, &loaded.entries) || loaded.entries.size() != entryCount) return false;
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
