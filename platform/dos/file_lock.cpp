#include "platform/dos/file_lock.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/clock/clock.h"
#include "platform/program/termination.h"

namespace pc::dos {

namespace {

// flock, retried when a signal interrupts the wait, unless the signal asked the program to end.
int RetryingFlock(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation);
    if (result != 0 && errno == EINTR) HaltIfTerminationRequested();
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

int LockExclusive(File& file) {
  if (!file.IsOpen()) return error::kFileNotOpen;
  if (RetryingFlock(file.Descriptor(), LOCK_EX | LOCK_NB) == 0) return error::kNone;
  if (errno != EWOULDBLOCK) return error::kAccessDenied;
  // Someone else holds it, perhaps for long (a night run): the screen is shown while we wait, and a
  // request to end that came before the wait ends the program now.
  RefreshDisplay();
  HaltIfTerminationRequested();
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
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace pc::dos
