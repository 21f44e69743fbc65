#pragma once
// The keys that choose a tape volume, 1 to 9, 0 and A to J (either case), and the files each names.
#include <cstdint>
#include <string_view>

namespace reeltrove {

struct VolumeKey {
  char key;                     // the key in capitals
  std::string_view catalogue;   // the catalogue a look-up searches, and its volume after "DIR"
  std::string_view shownFile;   // the file the volume browser shows
};

// The volume a key chooses, or nullptr for a key outside the table.
const VolumeKey* FindVolumeKey(std::uint8_t key);

// The volume number of a catalogue name: the digits after "DIR".
std::string_view VolumeNumberOf(std::string_view catalogue);

}  // namespace reeltrove
