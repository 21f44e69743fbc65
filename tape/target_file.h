#pragma once
// The restored file: written to a temporary file beside the target and renamed into place only
// when complete, with the member's mode and time, so that nothing half-written is ever left. The
// file and then its new name reach the disk before the restore counts as done.
//
// The temporary file (".NAME.tape-XXXXXX") is locked (flock) while its restore runs, so that one
// a power cut or a kill left behind, which nobody holds, is told from one being written: each
// restore deletes those it finds beside its target.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "tape/fault.h"

namespace tape {

// Has a directory reach the disk (after a name in it was made or changed); 0, or -1 with errno.
int SyncDirectory(const std::string& directory);

class TargetFile {
 public:
  TargetFile() = default;
  ~TargetFile();
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  // Starts a fresh temporary file for the target (any earlier one is thrown away), after deleting
  // the temporary files of restores that ended without theirs beside it.
  Fault Begin(const std::string& targetPath);
  // Writes bytes at an offset of the file.
  Fault WriteAt(const void* data, std::size_t size, std::int64_t offset);
  // Completes the file at its size, with the mode and time, and renames it into place.
  Fault Commit(std::int64_t size, mode_t mode, const timespec& modified);
  // Throws the temporary file away.
  void Discard();

 private:
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace tape
