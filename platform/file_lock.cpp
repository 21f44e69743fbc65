/*
 * Takes and releases advisory locks with flock on a file's open descriptor, and tells whether a
 * DOS name still leads to the file that was opened.
 */
#include "platform/file_lock.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace pc::dos {

namespace {

// flock, retried when a signal interrupts the wait.
int RetryingFlock(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

int LockExclusive(File& file) {
  if (!file.IsOpen()) return error::kFileNotOpen;
  return RetryingFlock(file.Descriptor(), LOCK_EX) == 0 ? error::kNone : error::kAccessDenied;
}

int Unlock(File& file) {
  if (!file.IsOpen()) return error::kFileNotOpen;
  return RetryingFlock(file.Descriptor(), LOCK_UN) == 0 ? error::kNone : error::kAccessDenied;
}

bool NameRefersTo(std::string_view dosName, const File& file) {
  struct stat opened {};
  struct stat named {};
  if (!file.IsOpen() || ::fstat(file.Descriptor(), &opened) != 0) return false;
  if (::stat(HostPath(dosName).c_str(), &named) != 0) return false;
  // Device and inode number together identify a file, so one deleted and created anew under the
  // same name compares unequal while the old one is held open.
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace pc::dos
