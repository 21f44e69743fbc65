#pragma once
// The volumes "tape.cfg" lists (one per line: the number, white space, the path of an archive file
// or a tape device; # at the start of a line or after white space begins a comment). TAPE finds its
// volumes by these lines; the set-up checks of the door (a catalogue for each volume) and of the
// night runner (each volume readable) read the whole file as TAPE would.
#include <string>
#include <string_view>
#include <vector>

namespace pc {

inline constexpr char kTapeConfig[] = "tape.cfg";

struct ListedVolume {
  int number = 0;
  std::string path;  // as written; a relative path is taken from the door's directory
};

struct TapeConfig {
  int error = 0;                      // the DOS error of the read (2: there is no tape.cfg)
  std::vector<int> badLines;          // lines that are not a number and a path
  std::vector<ListedVolume> volumes;  // a volume listed twice has its later line here only
};

TapeConfig ReadTapeConfig();

// One line of the file (its line end left out or not): blank or a comment, a volume, or neither.
enum class TapeConfigLine { kNothing, kVolume, kBad };
TapeConfigLine ParseTapeConfigLine(std::string_view line, ListedVolume& volume);

}  // namespace pc
