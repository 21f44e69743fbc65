/*
 * Walks the volume's members in order and answers with the first whose match key fits the
 * source's, so damage further on goes unreported.
 */
#include "tape/find.h"

#include <optional>
#include <string>

#include "tape/member_name.h"
#include "tape/volume_reader.h"
#include "tape/volume_table.h"

namespace tape {

TapeResult Find(std::string_view source, int volume) {
  std::string volumePath;
  if (Fault fault = FindVolume(volume, &volumePath)) return Failure(fault);
  const std::string volumeName = "volume " + std::to_string(volume) + " (" + volumePath + ")";
  VolumeReader reader;
  if (Fault fault = reader.OpenWhole(volumePath)) return Failure(Fault::Volume(volumeName + " cannot be read: " + fault.why()));
  const std::string key = MatchKey(source);
  // The key of a directory has no trailing separator: members under it begin with it and one.
  const bool directory = key.empty() || source.ends_with('\\') || source.ends_with('/');
  const std::string under = key.empty() ? key : key + "/";
  while (std::optional<MemberHeader> member = reader.NextHeader()) {
    const std::string name = MatchKey(member->pathname);
    if (directory ? name.starts_with(under) : name == key) {
      return TapeResult{exit_code::kDone, "Found " + member->pathname + " on volume " + std::to_string(volume)};
    }
    if (reader.SkipData()) break;
  }
  // The loop ends alike on damage and at the volume's end, so damage is ruled out before the
  // member is called absent.
  if (const Fault& damage = reader.Damage()) {
    return Failure(Fault::Volume(volumeName + " cannot be read: " + damage.why()));
  }
  return Failure(Fault::Request(std::string(source) + " is not on volume " + std::to_string(volume)));
}

}  // namespace tape
