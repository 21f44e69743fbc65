/*
 * Builds the command tail that has the shell run TAPE for one request, the record's file name
 * ending both paths and the output going to TLOG.LOG.
 */
#include "night/restore_command.h"

#include <string_view>

namespace dusktrove {

namespace {
constexpr std::string_view kRestoreVerb = " /c TAPE restore  ";
constexpr char kPathSeparator = '\0';
constexpr std::string_view kVolumeSwitch = " /V=";
constexpr std::string_view kMultiVolumeRedirect = " > TLOG.LOG";
constexpr std::string_view kSingleVolumeTail = " /V=1 >TLOG.LOG ";
}  // namespace

std::string RestoreCommand(const NightConfig& config, const pc::FlagRecord& record) {
  std::string command(kRestoreVerb);
  command += config.SourcePath + record.FileName;
  command += kPathSeparator;
  command += config.TargetPath + record.FileName;
  // Single-volume mode ignores the record's volume and asks for 1; otherwise volume 7 gives " /V=7
  // > TLOG.LOG".
  if (SingleVolumeMode(config)) {
    command += kSingleVolumeTail;
  } else {
    command += kVolumeSwitch;
    command += record.Volume;
    command += kMultiVolumeRedirect;
  }
  return command;
}

}  // namespace dusktrove
