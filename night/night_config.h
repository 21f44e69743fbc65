#pragma once
// The night runner's configuration, "dusktrov.cfg": three lines, each taken whole.
#include "pc/text/short_text.h"

namespace dusktrove {

struct NightConfig {
  pc::ShortText SourcePath;   // put in front of the file name to form the restore source
  pc::ShortText TargetPath;   // put in front of the file name to form the restore target
  pc::ShortText MultiVolume;  // exactly "NO" selects single-volume mode
};

inline constexpr char kConfigFile[] = "dusktrov.cfg";

// Reads "dusktrov.cfg"; a missing file or missing lines leave the values empty.
NightConfig ReadNightConfig();

// True when the configuration selects single-volume mode.
bool SingleVolumeMode(const NightConfig& config);

}  // namespace dusktrove
