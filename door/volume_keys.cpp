#include "door/volume_keys.h"

#include "door/upper_case.h"

namespace reeltrove {

namespace {

constexpr std::string_view kCataloguePrefix = "DIR";

// The browser has always shown volume 1 as "DIR1" and the others in small letters; with names
// matched without regard to case both find the same file.
constexpr VolumeKey kVolumeKeys[] = {
    {'1', "DIR1", "DIR1"},   {'2', "DIR2", "dir2"},   {'3', "DIR3", "dir3"},   {'4', "DIR4", "dir4"},
    {'5', "DIR5", "dir5"},   {'6', "DIR6", "dir6"},   {'7', "DIR7", "dir7"},   {'8', "DIR8", "dir8"},
    {'9', "DIR9", "dir9"},   {'0', "DIR10", "dir10"}, {'A', "DIR11", "dir11"}, {'B', "DIR12", "dir12"},
    {'C', "DIR13", "dir13"}, {'D', "DIR14", "dir14"}, {'E', "DIR15", "dir15"}, {'F', "DIR16", "dir16"},
    {'G', "DIR17", "dir17"}, {'H', "DIR18", "dir18"}, {'I', "DIR19", "dir19"}, {'J', "DIR20", "dir20"},
};

}  // namespace

const VolumeKey* FindVolumeKey(std::uint8_t key) {
  const char typed = static_cast<char>(key);
  const char capital = UpperCase(std::string_view(&typed, 1)).front();
  for (const VolumeKey& volume : kVolumeKeys) {
    if (volume.key == capital) return &volume;
  }
  return nullptr;
}

std::string_view VolumeNumberOf(std::string_view catalogue) {
  if (catalogue.starts_with(kCataloguePrefix)) catalogue.remove_prefix(kCataloguePrefix.size());
  return catalogue;
}

}  // namespace reeltrove
