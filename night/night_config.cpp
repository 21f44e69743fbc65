#include "night/night_config.h"

#include "platform/text_file.h"

namespace dusktrove {

namespace {
constexpr char kSingleVolume[] = "NO";
}

NightConfig ReadNightConfig() {
  NightConfig config;
  pc::TextReader file;
  if (file.Open(kConfigFile) != pc::dos::error::kNone) return config;
  // Past the end (or after a failed read) a line reads as empty: a short file leaves the rest empty.
  file.ReadLine(config.SourcePath);
  file.ReadLine(config.TargetPath);
  file.ReadLine(config.MultiVolume);
  file.Close();
  return config;
}

bool SingleVolumeMode(const NightConfig& config) { return config.MultiVolume == kSingleVolume; }

}  // namespace dusktrove
