/*
 * ParseTextIndex first has TakeWholeBody prove the text complete by its closing line, and only
 * then reads the heading, path, stamp and entries from the body. The caller's index is assigned
 * after the last check, so a refused text leaves it untouched. EscapeLine and UnescapeLine are
 * inverses that let a path or key containing line breaks stay on one line.
 */
#include "tape/text_index.h"

#include <zlib.h>

#include <sstream>
#include <vector>

namespace tape {

namespace {

constexpr char kTextHeading[] = "TAPE-INDEX 3";
constexpr char kClosingWord[] = "end";

unsigned long Checksum(const std::string& text) {
  return ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
}

// Reads "offset key" lines; false on a line of another form.
bool ReadEntries(std::istream& in, std::vector<IndexEntry>* entries) {
  std::string line;
  while (std::getline(in, line)) {
    // Only the first space separates, so a key may hold spaces: "1024 dir/a b" is offset 1024 with
    // key "dir/a b".
    const std::size_t space = line.find(' ');
    if (space == std::string::npos || space == 0) return false;
    IndexEntry entry;
    try {
      entry.headerOffset = std::stoll(line.substr(0, space));
    } catch (const std::exception&) {
      return false;
    }
    entry.key = UnescapeLine(line.substr(space + 1));
    entries->push_back(std::move(entry));
  }
  // The loop should end because the text ran out, not because the stream failed.
  return in.eof();
}

// The index's text without its closing line, when that line says the text is whole; else false.
bool TakeWholeBody(std::string text, std::string* body, std::size_t* entryCount) {
  // A text cut off inside its closing line lacks the final newline and is refused here.
  if (text.empty() || text.back() != '\n') return false;
  text.pop_back();
  const std::size_t lineStart = text.rfind('\n');
  if (lineStart == std::string::npos) return false;
  std::istringstream closing(text.substr(lineStart + 1));
  std::string word;
  std::size_t count = 0;
  unsigned long checksum = 0;
  // Reaching the end while reading the checksum proves that nothing follows it; even a trailing
  // space leaves eof unset and fails.
  if (!(closing >> word >> count >> checksum) || word != kClosingWord || !closing.eof()) return false;
  *body = text.substr(0, lineStart + 1);
  if (Checksum(*body) != checksum) return false;
  *entryCount = count;
  return true;
}

}  // namespace

// The newline is part of the match, so a heading that merely starts with the same characters is
// not taken.
bool IsTextIndex(const std::string& text) { return text.starts_with(std::string(kTextHeading) + '\n'); }

bool ParseTextIndex(const std::string& text, VolumeIndex* index) {
  std::string body;
  std::size_t entryCount = 0;
  if (!TakeWholeBody(text, &body, &entryCount)) return false;
  std::istringstream in(body);
  std::string heading, path;
  VolumeIndex loaded;
  int direct = 0;
  if (!std::getline(in, heading) || heading != kTextHeading || !std::getline(in, path)) return false;
  loaded.stamp.path = UnescapeLine(path);
  std::string stampLine;
  if (!std::getline(in, stampLine)) return false;
  std::istringstream fields(stampLine);
  VolumeStamp& read = loaded.stamp;
  if (!(fields >> read.size >> read.modifiedSeconds >> read.modifiedNanoseconds >> read.inode >> read.changedSeconds >>
        read.changedNanoseconds >> direct)) {
    return false;
  }
  loaded.direct = direct == 1;
  // The count from the closing line must agree with the lines read.
  if (!ReadEntries(in, &loaded.entries) || loaded.entries.size() != entryCount) return false;
  *index = std::move(loaded);
  return true;
}

std::string EscapeLine(const std::string& text) {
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

std::string UnescapeLine(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    const char next = text[++i];
    plain += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return plain;
}

}  // namespace tape
