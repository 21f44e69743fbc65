#pragma once
// The volumes "tape.cfg" lists (one per line: the number, white space, the path of an archive file
// or a tape device; # begins a comment), read as TAPE reads them: for the set-up checks of the door
// (a catalogue for each volume) and of the night runner (each volume readable).
#include <string>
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

}  // namespace pc
