/*
 * Reads the table from top to bottom on each call, keeping nothing between calls. Every line loses
 * its comment and outer blanks, is skipped if nothing is left, and is otherwise split into a
 * number and a path. Because the scan goes on after a match, a malformed line further down still
 * fails the look-up.
 */
#include "tape/volume_table.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

namespace tape {

namespace {

// Carriage return counts as blank because the table is opened in binary mode, where a CRLF line
// keeps its "\r".
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line without its comment and surrounding white space.
std::string_view Meaningful(std::string_view line) {
  // A "#" inside a word stays: "3 /a#b" is kept whole, while "3 /a #b" becomes "3 /a".
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) {
      line = line.substr(0, i);
      break;
    }
  }
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

// Splits "number path"; false when the line is not of that form.
bool ParseVolumeLine(std::string_view line, int* number, std::string* path) {
  std::size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  // Six digits at most keep std::stoi within int. The line comes in trimmed, so a blank after the
  // number means a path follows; "12" alone is refused.
  if (digits == 0 || digits > 6 || digits == line.size() || !IsBlank(line[digits])) return false;
  *number = std::stoi(std::string(line.substr(0, digits)));
  std::string_view rest = line.substr(digits);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  *path = std::string(rest);
  return true;
}

}  // namespace

Fault FindVolume(int volume, std::string* path) {
  std::ifstream table(kVolumeTable, std::ios::binary);
  if (!table) return Fault::Setup(std::string("cannot read ") + kVolumeTable + ": " + std::strerror(errno));
  std::string line;
  int lineNumber = 0;
  bool found = false;
  while (std::getline(table, line)) {
    ++lineNumber;
    const std::string_view meaningful = Meaningful(line);
    if (meaningful.empty()) continue;
    int number = 0;
    std::string volumePath;
    // An earlier match may already have set *path when this fault is returned.
    if (!ParseVolumeLine(meaningful, &number, &volumePath)) {
      return Fault::Setup(std::string(kVolumeTable) + " line " + std::to_string(lineNumber) +
                     " is not a volume number and a path");
    }
    // A volume listed twice: the later line counts, as with the members of a volume.
    if (number == volume) {
      *path = volumePath;
      found = true;
    }
  }
  if (!found) return Fault::Request("volume " + std::to_string(volume) + " is not listed in " + kVolumeTable);
  return {};
}

}  // namespace tape
