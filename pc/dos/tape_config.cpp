/*
 * Reads the list of tape volumes in two stages: the whole file is first gathered in memory, then
 * cut into lines that ParseTapeConfigLine sorts into nothing, a volume or a bad line. A failed
 * open or read leaves its code in config.error and skips the second stage, so no partial list is
 * returned.
 */
#include "pc/dos/tape_config.h"

#include <cctype>
#include <string_view>

#include "pc/dos/dos_file.h"

namespace pc {

namespace {

constexpr std::size_t kChunk = 16384;
// Six digits, at most 999999, keep std::stoi below from overflowing an int.
constexpr std::size_t kMostDigits = 6;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line without its comment and surrounding white space.
std::string_view Meaningful(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // In "3 /a#b" the # belongs to the path; in "3 /a #b" it begins a comment and the path is
    // "/a".
    if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) {
      line = line.substr(0, i);
      break;
    }
  }
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

bool ParseVolumeLine(std::string_view line, ListedVolume& volume) {
  std::size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  // The length is tested before line[digits] is read. Meaningful has trimmed the end, so a blank
  // here means a path follows; "12 " arrives as "12" and is refused.
  if (digits == 0 || digits > kMostDigits || digits == line.size() || !IsBlank(line[digits])) return false;
  volume.number = std::stoi(std::string(line.substr(0, digits)));
  std::string_view rest = line.substr(digits);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  volume.path = std::string(rest);
  return true;
}

}  // namespace

TapeConfigLine ParseTapeConfigLine(std::string_view line, ListedVolume& volume) {
  const std::string_view meaningful = Meaningful(line);
  if (meaningful.empty()) return TapeConfigLine::kNothing;
  return ParseVolumeLine(meaningful, volume) ? TapeConfigLine::kVolume : TapeConfigLine::kBad;
}

TapeConfig ReadTapeConfig() {
  TapeConfig config;
  dos::File file;
  config.error = file.Open(kTapeConfig, dos::OpenMode::kRead);
  std::string bytes;
  char chunk[kChunk];
  while (config.error == dos::error::kNone) {
    const long count = file.Read(chunk, sizeof chunk, &config.error);
    if (count <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
  int lineNumber = 0;
  std::size_t start = 0;
  while (config.error == dos::error::kNone && start < bytes.size()) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    const std::string_view line = std::string_view(bytes).substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    ListedVolume volume;
    const TapeConfigLine kind = ParseTapeConfigLine(line, volume);
    if (kind == TapeConfigLine::kNothing) continue;
    if (kind == TapeConfigLine::kBad) {
      config.badLines.push_back(lineNumber);
      continue;
    }
    // The later line wins and takes the later place: "7 a", "8 b", "7 c" leave 8 with b, then 7
    // with c.
    std::erase_if(config.volumes, [&](const ListedVolume& listed) { return listed.number == volume.number; });
    config.volumes.push_back(volume);
  }
  return config;
}

}  // namespace pc
