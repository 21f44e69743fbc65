#include "tape/restore.h"

#include <sys/stat.h>

#include <optional>

#include "platform/dos_file.h"
#include "tape/gzip_access_file.h"
#include "tape/member_name.h"
#include "tape/target_file.h"
#include "tape/volume_index.h"
#include "tape/volume_reader.h"
#include "tape/volume_table.h"

namespace tape {

namespace {

// What the restore needs to know about the member it copied.
struct MemberFacts {
  std::int64_t size = 0;
  mode_t mode = 0;
  timespec modified{};
};

// Why a member could not be copied, and whether the volume or the target was at fault.
struct CopyFailure {
  TapeResult result;
  bool volumeFault = false;
};

class Restorer {
 public:
  Restorer(const RestoreRequest& request, std::string volumePath, std::string targetPath)
      : request_(request), key_(MatchKey(request.source)), volumePath_(std::move(volumePath)),
        targetPath_(std::move(targetPath)) {}

  // Restores through the index when it is current, else by walking the volume.
  TapeResult Run(std::int64_t* bytes);

 private:
  std::optional<TapeResult> RestoreAt(std::int64_t headerOffset, std::int64_t* bytes);
  std::optional<TapeResult> RestoreThroughAccessPoint(const VolumeStamp& stamp, std::int64_t headerOffset,
                                                      std::int64_t* bytes);
  std::optional<TapeResult> RestoreFirstMember(VolumeReader& reader, bool volumeFaultFallsBack, std::int64_t* bytes);
  TapeResult Walk(int stopAfterOccurrence, std::int64_t* bytes);
  // Copies the current member's data into the temporary target file; nothing when done, else
  // the failure, the volume's or the target's.
  std::optional<CopyFailure> CopyMember(VolumeReader& reader, archive_entry* entry, MemberFacts* facts);
  TapeResult Commit(const MemberFacts& facts, std::int64_t* bytes);
  // Whether a matching member can be restored: empty when it can, else why not.
  std::string Unrestorable(archive_entry* entry) const;

  std::string VolumeName() const { return "volume " + std::to_string(request_.volume) + " (" + volumePath_ + ")"; }
  TapeResult NotOnVolume() const {
    return Failure(request_.source + " is not on volume " + std::to_string(request_.volume));
  }
  TapeResult VolumeUnreadable(const std::string& why) const { return Failure(VolumeName() + " cannot be read: " + why); }
  TapeResult TargetUnwritable(const std::string& why) const {
    return Failure("cannot write " + request_.target + ": " + why);
  }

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

const char* PathnameOf(archive_entry* entry) {
  const char* name = archive_entry_pathname(entry);
  return name != nullptr ? name : archive_entry_pathname_utf8(entry);
}

bool Matches(archive_entry* entry, const std::string& key) {
  const char* name = PathnameOf(entry);
  return name != nullptr && MatchKey(name) == key;
}

TapeResult Restorer::Run(std::int64_t* bytes) {
  VolumeStamp stamp;
  VolumeIndex index;
  if (!StampVolume(volumePath_, &stamp) || !LoadCurrentIndex(request_.volume, stamp, &index)) return Walk(0, bytes);
  int occurrences = 0;
  const IndexEntry* last = LastOccurrence(index, key_, &occurrences);
  if (last == nullptr) return NotOnVolume();
  const std::optional<TapeResult> result = index.direct ? RestoreAt(last->headerOffset, bytes)
                                                       : RestoreThroughAccessPoint(stamp, last->headerOffset, bytes);
  return result ? *result : Walk(occurrences, bytes);
}

// Reads the member whose header starts at the offset; nothing when the header there is not the
// member's after all (the caller then walks the volume).
std::optional<TapeResult> Restorer::RestoreAt(std::int64_t headerOffset, std::int64_t* bytes) {
  VolumeReader reader;
  if (!reader.OpenTarAt(volumePath_, headerOffset).empty()) return std::nullopt;
  return RestoreFirstMember(reader, false, bytes);
}

// Reads the member whose header starts at the offset of a gzip-compressed volume's stream,
// decompressing from the access point before it; nothing when there is no such point or any
// doubt about what it gives (the caller then walks the volume, which reports a fault of its own).
std::optional<TapeResult> Restorer::RestoreThroughAccessPoint(const VolumeStamp& stamp, std::int64_t headerOffset,
                                                              std::int64_t* bytes) {
  AccessPoint point;
  if (!LoadAccessPointBefore(request_.volume, stamp, headerOffset, &point)) return std::nullopt;
  VolumeReader reader;
  if (!reader.OpenGzipTarAt(volumePath_, point, headerOffset).empty()) return std::nullopt;
  return RestoreFirstMember(reader, true, bytes);
}

// Restores the first member of a volume opened at its header, when it is the member named.
std::optional<TapeResult> Restorer::RestoreFirstMember(VolumeReader& reader, bool volumeFaultFallsBack,
                                                       std::int64_t* bytes) {
  std::string error;
  archive_entry* entry = reader.NextHeader(&error);
  if (entry == nullptr || !Matches(entry, key_)) return std::nullopt;
  if (const std::string why = Unrestorable(entry); !why.empty()) return Failure(why);
  MemberFacts facts;
  if (std::optional<CopyFailure> failure = CopyMember(reader, entry, &facts)) {
    if (failure->volumeFault && volumeFaultFallsBack) return std::nullopt;
    return failure->result;
  }
  return Commit(facts, bytes);
}

// Walks the volume from its start, copying each matching member over the one before, so that
// the last one wins; with a count from the index it stops at the last occurrence.
TapeResult Restorer::Walk(int stopAfterOccurrence, std::int64_t* bytes) {
  VolumeReader reader;
  if (const std::string failure = reader.OpenWhole(volumePath_); !failure.empty()) return VolumeUnreadable(failure);
  int occurrences = 0;
  std::string why;
  MemberFacts facts;
  std::string error;
  while (archive_entry* entry = reader.NextHeader(&error)) {
    if (!Matches(entry, key_)) continue;
    ++occurrences;
    why = Unrestorable(entry);
    if (why.empty()) {
      if (std::optional<CopyFailure> failure = CopyMember(reader, entry, &facts)) return failure->result;
    } else {
      target_.Discard();
    }
    if (occurrences == stopAfterOccurrence) break;
  }
  if (!error.empty()) return VolumeUnreadable(error);
  if (occurrences == 0) return NotOnVolume();
  if (!why.empty()) return Failure(why);
  return Commit(facts, bytes);
}

std::string Restorer::Unrestorable(archive_entry* entry) const {
  const std::string where = request_.source + " on volume " + std::to_string(request_.volume);
  if (const char* link = archive_entry_hardlink(entry)) return where + " is a hard link to " + link;
  if (archive_entry_filetype(entry) != AE_IFREG) return where + " is not a regular file";
  return {};
}

std::optional<CopyFailure> Restorer::CopyMember(VolumeReader& reader, archive_entry* entry, MemberFacts* facts) {
  if (const std::string failure = target_.Begin(targetPath_); !failure.empty()) {
    return CopyFailure{TargetUnwritable(failure)};
  }
  std::int64_t end = 0;
  for (;;) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int status = archive_read_data_block(reader.Archive(), &block, &size, &offset);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) return CopyFailure{VolumeUnreadable(reader.LastError()), true};
    if (const std::string failure = target_.WriteAt(block, size, offset); !failure.empty()) {
      return CopyFailure{TargetUnwritable(failure)};
    }
    end = std::max<std::int64_t>(end, offset + static_cast<std::int64_t>(size));
  }
  facts->size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : end;
  facts->mode = archive_entry_perm(entry);
  facts->modified = timespec{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)};
  return std::nullopt;
}

TapeResult Restorer::Commit(const MemberFacts& facts, std::int64_t* bytes) {
  if (const std::string failure = target_.Commit(facts.size, facts.mode, facts.modified); !failure.empty()) {
    return TargetUnwritable(failure);
  }
  *bytes = facts.size;
  return TapeResult{exit_code::kDone, "Restored " + request_.source + " from volume " +
                                          std::to_string(request_.volume) + " to " + request_.target + " (" +
                                          std::to_string(facts.size) + " bytes)"};
}

}  // namespace

TapeResult Restore(const RestoreRequest& request, std::int64_t* bytes) {
  *bytes = 0;
  if (BaseName(MatchKey(request.source)).empty()) return Failure("no member named in " + request.source);
  std::string volumePath;
  if (TapeResult found = FindVolume(request.volume, &volumePath); found.exitCode != exit_code::kDone) return found;
  const std::string targetPath = pc::dos::HostPath(request.target);
  if (IsDirectory(targetPath)) return Failure(request.target + " is a directory");
  if (!IsDirectory(ParentDirectory(targetPath))) {
    return Failure("the directory of " + request.target + " does not exist");
  }
  struct stat volumeInfo {};
  if (::stat(volumePath.c_str(), &volumeInfo) != 0) {
    return Failure("volume " + std::to_string(request.volume) + " (" + volumePath + ") does not exist");
  }
  Restorer restorer(request, volumePath, targetPath);
  return restorer.Run(bytes);
}

}  // namespace tape
