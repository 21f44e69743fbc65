/*
 * Looks a volume up by reading the table from the top each time, keeping nothing between calls, so
 * an edited table counts at once. The scan goes on to the last line even after a match.
 */
#include "tape/volume_table.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "pc/dos/tape_config.h"

namespace tape {

Fault FindVolume(int volume, std::string* path) {
  std::ifstream table(kVolumeTable, std::ios::binary);
  if (!table) return Fault::Setup(std::string("cannot read ") + kVolumeTable + ": " + std::strerror(errno));
  std::string line;
  int lineNumber = 0;
  bool found = false;
  while (std::getline(table, line)) {
    ++lineNumber;
    pc::ListedVolume listed;
    const pc::TapeConfigLine kind = pc::ParseTapeConfigLine(line, listed);
    if (kind == pc::TapeConfigLine::kNothing) continue;
    // One bad line fails the lookup even after a match, so path has a meaning only when no fault
    // is returned.
    if (kind == pc::TapeConfigLine::kBad) {
      return Fault::Setup(std::string(kVolumeTable) + " line " + std::to_string(lineNumber) +
                     " is not a volume number and a path");
    }
    // A volume listed twice: the later line counts, as with the members of a volume.
    if (listed.number == volume) {
      *path = listed.path;
      found = true;
    }
  }
  if (!found) return Fault::Request("volume " + std::to_string(volume) + " is not listed in " + kVolumeTable);
  return {};
}

}  // namespace tape
