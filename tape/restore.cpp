#include "tape/restore.h"

#include <sys/stat.h>

#include <optional>
#include <utility>
#include <vector>

#include "pc/dos/dos_file.h"
#include "pc/log/system_log.h"
#include "tape/gzip_access_file.h"
#include "tape/gzip_walk_stream.h"
#include "tape/member_name.h"
#include "tape/plain_tar_walk.h"
#include "tape/target_file.h"
#include "tape/volume_index.h"
#include "tape/volume_reader.h"
#include "tape/volume_table.h"

namespace tape {

namespace {

class Restorer {
 public:
  Restorer(const RestoreRequest& request, std::string volumePath, std::string targetPath)
      : request_(request), key_(MatchKey(request.source)), volumePath_(std::move(volumePath)),
        targetPath_(std::move(targetPath)) {}

  // Restores through the index when it is current, else by walking the volume.
  TapeResult Run(std::int64_t* bytes);

 private:
  // Opens the volume at the member the index names; false when that cannot be done or the header
  // there is not the member's after all (the volume is then walked).
  bool OpenAtMember(const IndexAnswer& answer, const VolumeStamp& stamp, VolumeReader* reader,
                    std::optional<MemberHeader>* member);
  // What a walk came to, before anything of it is logged.
  struct WalkOutcome {
    int occurrences = 0;
    std::optional<MemberHeader> copied;  // the member now in the temporary target file
    std::string lastSeen;                // the last member passed whole
    Fault refused;                       // why the last member of the name cannot be restored
    Fault copyFault;                     // what stopped a copy
    bool notTar = false;                 // the volume turned out not to be a tar
    std::vector<std::pair<MemberHeader, std::string>> refusals;  // each member refused, and why
  };

  TapeResult Walk(int stopAfterOccurrence, std::int64_t* bytes);
  std::optional<TapeResult> WalkGzipTar(int stopAfterOccurrence, std::int64_t* bytes);
  // Walks the open volume; with tarOnly, stops at once when it is not a tar.
  WalkOutcome WalkWith(VolumeReader& reader, int stopAfterOccurrence, bool tarOnly);
  // The restore's result from the walk and the damage that ended it, which the log also hears of.
  TapeResult Conclude(const WalkOutcome& walk, const Fault& damage, std::int64_t* bytes);
  // Restores the last of the members a walk of a plain tar found, as the walk with libarchive
  // would; nothing when it cannot be read there after all (the volume is then walked that way).
  std::optional<TapeResult> RestoreFound(std::vector<TarMember> found, int stopAfterOccurrence, std::int64_t* bytes);
  // Copies the member's data into the temporary target file.
  Fault CopyMember(VolumeReader& reader);
  // The member's fault when it cannot be restored, which the system log also hears of.
  Fault Refuse(const MemberHeader& member, const std::string& why) const;
  void LogRefusal(const MemberHeader& member, const std::string& why) const;
  Fault RefusalOf(const std::string& why) const;
  TapeResult Commit(const MemberHeader& member, std::int64_t size, const Fault& damageAfter, std::int64_t* bytes);

  std::string VolumeName() const { return "volume " + std::to_string(request_.volume) + " (" + volumePath_ + ")"; }
  // A fault of the volume or the target as the restore's line tells it.
  Fault Told(const Fault& fault) const;

  const RestoreRequest& request_;
  const std::string key_;
  const std::string volumePath_;
  const std::string targetPath_;
  TargetFile target_;
};

std::string ParentDirectory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TapeResult Restorer::Run(std::int64_t* bytes) {
  VolumeStamp stamp;
  std::optional<IndexAnswer> answer;
  if (StampVolume(volumePath_, &stamp)) answer = LookUpInIndex(request_.volume, stamp, key_);
  if (!answer) return Walk(0, bytes);
  if (answer->occurrences == 0) {
    return Failure(Fault::Request(request_.source + " is not on volume " + std::to_string(request_.volume)));
  }
  VolumeReader reader;
  std::optional<MemberHeader> member;
  if (!OpenAtMember(*answer, stamp, &reader, &member)) return Walk(answer->occurrences, bytes);
  if (const std::string why = WhyNotRestorable(*member); !why.empty()) return Failure(Refuse(*member, why));
  if (Fault fault = CopyMember(reader)) {
    // From an access point, any doubt sends the restore to the volume's start, which reports a
    // fault of its own.
    if (fault.kind() == Fault::Kind::kVolume && !answer->direct) return Walk(answer->occurrences, bytes);
    return Failure(Told(fault));
  }
  return Commit(*member, reader.DataSize(), Fault(), bytes);
}

bool Restorer::OpenAtMember(const IndexAnswer& answer, const VolumeStamp& stamp, VolumeReader* reader,
                            std::optional<MemberHeader>* member) {
  if (answer.direct) {
    if (reader->OpenTarAt(volumePath_, answer.lastHeaderOffset)) return false;
  } else {
    AccessPoint point;
    if (!LoadAccessPointBefore(request_.volume, stamp, answer.lastHeaderOffset, &point) ||
        reader->OpenGzipTarAt(volumePath_, point, answer.lastHeaderOffset)) {
      return false;
    }
  }
  *member = reader->NextHeader();
  return *member && MatchKey((*member)->pathname) == key_;
}

// Walks the volume from its start, copying each matching member over the one before, so that
// the last one wins; with a count from the index it stops at the last occurrence. Damage after
// the member leaves it restored, and said; damage before it is the restore's fault.
TapeResult Restorer::Walk(int stopAfterOccurrence, std::int64_t* bytes) {
  if (std::optional<std::vector<TarMember>> found = FindInPlainTar(volumePath_, key_)) {
    if (std::optional<TapeResult> result = RestoreFound(std::move(*found), stopAfterOccurrence, bytes)) return *result;
  }
  if (BeginsAsGzip(volumePath_)) {
    if (std::optional<TapeResult> result = WalkGzipTar(stopAfterOccurrence, bytes)) return *result;
  }
  VolumeReader reader;
  if (Fault fault = reader.OpenWhole(volumePath_)) return Failure(Told(fault));
  const WalkOutcome walk = WalkWith(reader, stopAfterOccurrence, false);
  return Conclude(walk, reader.Damage(), bytes);
}

// A gzip-compressed tar walked on ISA-L's decompression. Nothing when the volume is anything
// else or not sound to its end (what libarchive reads as damaged may lie before the end of the
// tar): it is then walked as any other, and nothing of this walk is kept or logged.
std::optional<TapeResult> Restorer::WalkGzipTar(int stopAfterOccurrence, std::int64_t* bytes) {
  GzipWalkStream stream;
  VolumeReader reader;
  if (!stream.Open(volumePath_) || reader.OpenDecompressed(&stream)) return std::nullopt;
  const WalkOutcome walk = WalkWith(reader, stopAfterOccurrence, true);
  if (walk.notTar || walk.copyFault || reader.Damage() || !reader.IsUncompressedTar() || !stream.ReadToTheEnd()) {
    target_.Discard();
    return std::nullopt;
  }
  return Conclude(walk, Fault(), bytes);
}

Restorer::WalkOutcome Restorer::WalkWith(VolumeReader& reader, int stopAfterOccurrence, bool tarOnly) {
  WalkOutcome walk;
  while (std::optional<MemberHeader> member = reader.NextHeader()) {
    if (tarOnly && !reader.IsUncompressedTar()) {
      walk.notTar = true;
      break;
    }
    if (MatchKey(member->pathname) != key_) {
      if (reader.SkipData()) break;
      walk.lastSeen = member->pathname;
      continue;
    }
    ++walk.occurrences;
    walk.copied.reset();
    target_.Discard();
    if (const std::string why = WhyNotRestorable(*member); !why.empty()) {
      walk.refused = RefusalOf(why);
      walk.refusals.emplace_back(*member, why);
      if (reader.SkipData()) break;
    } else {
      walk.refused = Fault();
      if (Fault fault = CopyMember(reader)) {
        walk.copyFault = fault;
        break;
      }
      walk.copied = member;
      walk.copied->size = reader.DataSize();
    }
    walk.lastSeen = member->pathname;
    if (walk.occurrences == stopAfterOccurrence) break;
  }
  return walk;
}

TapeResult Restorer::Conclude(const WalkOutcome& walk, const Fault& damage, std::int64_t* bytes) {
  for (const auto& [member, why] : walk.refusals) LogRefusal(member, why);
  if (walk.copyFault) return Failure(Told(walk.copyFault));
  if (damage) pc::SystemLog(pc::LogPriority::kError, "TAPE: " + VolumeName() + " is damaged: " + damage.why());
  if (walk.occurrences == 0 && damage) {
    const std::string where = walk.lastSeen.empty() ? "from its start" : "after " + walk.lastSeen;
    return Failure(Fault::Volume(request_.source + " is not in what can be read of " + VolumeName() + ", damaged " +
                                 where + ": " + damage.why()));
  }
  if (walk.occurrences == 0) {
    return Failure(Fault::Request(request_.source + " is not on volume " + std::to_string(request_.volume)));
  }
  if (walk.refused) return Failure(walk.refused);
  return Commit(*walk.copied, walk.copied->size, damage, bytes);
}

std::optional<TapeResult> Restorer::RestoreFound(std::vector<TarMember> found, int stopAfterOccurrence,
                                                 std::int64_t* bytes) {
  if (stopAfterOccurrence > 0 && found.size() > static_cast<std::size_t>(stopAfterOccurrence)) {
    found.resize(static_cast<std::size_t>(stopAfterOccurrence));
  }
  if (found.empty()) {
    return Failure(Fault::Request(request_.source + " is not on volume " + std::to_string(request_.volume)));
  }
  // Each member that cannot be restored is logged as the walk passes it; the last one counts.
  for (std::size_t i = 0; i + 1 < found.size(); ++i) {
    if (const std::string why = WhyNotRestorable(found[i].header); !why.empty()) {
      static_cast<void>(Refuse(found[i].header, why));
    }
  }
  const MemberHeader& last = found.back().header;
  if (const std::string why = WhyNotRestorable(last); !why.empty()) return Failure(Refuse(last, why));
  VolumeReader reader;
  if (reader.OpenTarAt(volumePath_, last.headerOffset)) return std::nullopt;
  const std::optional<MemberHeader> member = reader.NextHeader();
  if (!member || MatchKey(member->pathname) != key_) return std::nullopt;
  if (Fault fault = CopyMember(reader)) return Failure(Told(fault));
  return Commit(*member, reader.DataSize(), Fault(), bytes);
}

Fault Restorer::Refuse(const MemberHeader& member, const std::string& why) const {
  LogRefusal(member, why);
  return RefusalOf(why);
}

void Restorer::LogRefusal(const MemberHeader& member, const std::string& why) const {
  pc::SystemLog(pc::LogPriority::kWarning, "TAPE: refused to restore " + member.pathname + " of " + VolumeName() +
                                               " to " + targetPath_ + ": it " + why);
}

Fault Restorer::RefusalOf(const std::string& why) const {
  return Fault::Request(request_.source + " on volume " + std::to_string(request_.volume) + " " + why);
}

Fault Restorer::CopyMember(VolumeReader& reader) {
  if (Fault fault = target_.Begin(targetPath_)) return fault;
  return reader.ReadData([this](const void* data, std::size_t size, std::int64_t offset) {
    return target_.WriteAt(data, size, offset);
  });
}

Fault Restorer::Told(const Fault& fault) const {
  if (fault.kind() == Fault::Kind::kTarget) return Fault::Target("cannot write " + request_.target + ": " + fault.why());
  if (fault.kind() == Fault::Kind::kVolume) return Fault::Volume(VolumeName() + " cannot be read: " + fault.why());
  return fault;
}

TapeResult Restorer::Commit(const MemberHeader& member, std::int64_t size, const Fault& damageAfter,
                            std::int64_t* bytes) {
  if (Fault fault = target_.Commit(size, member.permissions, member.modified)) return Failure(Told(fault));
  *bytes = size;
  std::string line = "Restored " + request_.source + " from volume " + std::to_string(request_.volume) + " to " +
                     request_.target + " (" + std::to_string(size) + " bytes)";
  if (damageAfter) line += "; the volume is damaged after it: " + damageAfter.why();
  return TapeResult{exit_code::kDone, line};
}

}  // namespace

TapeResult Restore(const RestoreRequest& request, std::int64_t* bytes) {
  *bytes = 0;
  if (BaseName(MatchKey(request.source)).empty()) return Failure(Fault::Request("no member named in " + request.source));
  std::string volumePath;
  if (Fault fault = FindVolume(request.volume, &volumePath)) return Failure(fault);
  const std::string targetPath = pc::dos::HostPath(request.target);
  if (IsDirectory(targetPath)) return Failure(Fault::Target(request.target + " is a directory"));
  if (!IsDirectory(ParentDirectory(targetPath))) {
    return Failure(Fault::Target("the directory of " + request.target + " does not exist"));
  }
  struct stat volumeInfo {};
  if (::stat(volumePath.c_str(), &volumeInfo) != 0) {
    return Failure(Fault::Volume("volume " + std::to_string(request.volume) + " (" + volumePath + ") does not exist"));
  }
  Restorer restorer(request, volumePath, targetPath);
  return restorer.Run(bytes);
}

}  // namespace tape
