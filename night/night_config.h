#pragma once
// The night runner's configuration, "dusktrov.cfg": three lines, each taken whole, and two that
// may follow them for what callers are told of their requests.
#include "pc/text/short_text.h"

namespace dusktrove {

struct NightConfig {
  pc::ShortText SourcePath;   // put in front of the file name to form the restore source
  pc::ShortText TargetPath;   // put in front of the file name to form the restore target
  pc::ShortText MultiVolume;  // exactly "NO" selects single-volume mode
  pc::ShortText RestoredWhere;  // line 4: the sentence that tells callers where restored files are
  int KeepOutcomeDays = 0;      // line 5: the days outcomes are kept (kDefaultKeepOutcomeDays when empty)
};

inline constexpr char kDefaultRestoredWhere[] = "You will find it in the file area for restored files.";
inline constexpr int kDefaultKeepOutcomeDays = 30;

inline constexpr char kConfigFile[] = "dusktrov.cfg";

// Reads "dusktrov.cfg"; a missing file or missing lines leave the values empty.
NightConfig ReadNightConfig();

// True when the configuration selects single-volume mode.
bool SingleVolumeMode(const NightConfig& config);

}  // namespace dusktrove
