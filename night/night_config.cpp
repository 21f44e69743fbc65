#include "night/night_config.h"

#include <string>

#include "pc/dos/dos_file.h"
#include "pc/dos/text_file.h"
#include "pc/log/system_log.h"

namespace dusktrove {

namespace {
constexpr char kSingleVolume[] = "NO";
}

NightConfig ReadNightConfig() {
  NightConfig config;
  pc::TextReader file;
  if (const int error = file.Open(kConfigFile); error != pc::dos::error::kNone) {
    // Not shown (the run goes on with empty paths), but a sysop looking for why restores fail
    // finds it in the system log.
    pc::SystemLog(pc::LogPriority::kWarning, std::string("night run: cannot read ") + kConfigFile + " (" +
                                                 pc::dos::DescribeError(error) + "): source and target paths are empty");
    config.RestoredWhere = kDefaultRestoredWhere;
    config.KeepOutcomeDays = kDefaultKeepOutcomeDays;
    return config;
  }
  // Past the end (or after a failed read) a line reads as empty: a short file leaves the rest empty.
  file.ReadLine(config.SourcePath);
  file.ReadLine(config.TargetPath);
  file.ReadLine(config.MultiVolume);
  file.ReadLine(config.RestoredWhere);
  pc::ShortText days;
  file.ReadLine(days);
  file.Close();
  bool ok = false;
  const std::int32_t keep = pc::ConvertWholeText(days, &ok);
  config.KeepOutcomeDays = ok && keep > 0 ? keep : kDefaultKeepOutcomeDays;
  if (config.RestoredWhere.empty()) config.RestoredWhere = kDefaultRestoredWhere;
  return config;
}

bool SingleVolumeMode(const NightConfig& config) { return config.MultiVolume == kSingleVolume; }

}  // namespace dusktrove
