#include "pc/dos/file_lock.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "pc/clock/clock.h"
#include "pc/program/termination.h"

namespace pc::dos {

namespace {

// How often a name is opened again after it led to a file renamed or replaced meanwhile (10 seconds
// of them, a network client's name cache being the longest reason), and the pause between tries.
constexpr int kMostRenames = 1000;
constexpr auto kRenamedPause = std::chrono::milliseconds(10);

// flock, retried when a signal interrupts the wait, unless the signal asked the program to end.
int RetryingFlock(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation);
    if (result != 0 && errno == EINTR) HaltIfTerminationRequested();
  } while (result != 0 && errno == EINTR);
  return result;
}

// Whether the path's directory lists it, and under which inode, as the directory is read now.
bool Listing(const std::string& path, ino_t* inode) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(listing)) {
    if (name == entry->d_name) {
      *inode = entry->d_ino;
      found = true;
      break;
    }
  }
  ::closedir(listing);
  return found;
}

LockWaiter lockWaiter;

}  // namespace

void SetLockWaiter(LockWaiter waiter) { lockWaiter = std::move(waiter); }

int LockExclusive(File& file, std::string_view name) {
  if (!file.IsOpen()) return error::kFileNotOpen;
  if (RetryingFlock(file.Descriptor(), LOCK_EX | LOCK_NB) == 0) return error::kNone;
  if (errno != EWOULDBLOCK) return error::kAccessDenied;
  // Someone else holds it, perhaps for long (a night run): the screen is shown while we wait, and a
  // request to end that came before the wait ends the program now.
  RefreshDisplay();
  HaltIfTerminationRequested();
  if (!lockWaiter) return RetryingFlock(file.Descriptor(), LOCK_EX) == 0 ? error::kNone : error::kAccessDenied;
  for (bool begins = true;; begins = false) {
    // A copy: the waiter may be replaced while it runs (the program ending in it).
    const LockWaiter waiter = lockWaiter;
    if (!waiter(LockWait{file, name, begins})) return FailedWith(error::kAccessDenied, "locked by another program");
    if (RetryingFlock(file.Descriptor(), LOCK_EX | LOCK_NB) == 0) return error::kNone;
    if (errno != EWOULDBLOCK) return error::kAccessDenied;
  }
}

std::string LockHolder(const File& file) {
  struct stat opened {};
  if (!file.IsOpen() || ::fstat(file.Descriptor(), &opened) != 0) return {};
  // One line per lock: "1: FLOCK  ADVISORY  WRITE 1234 00:2d:5678 0 EOF"; a waiter's line has
  // "->" after the number.
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    char kind[16] = {};
    int pid = 0;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long inode = 0;
    if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %d %x:%x:%lu", kind, &pid, &major, &minor, &inode) != 5) continue;
    if (std::string_view(kind) == "->" || inode != opened.st_ino || major != ::major(opened.st_dev) ||
        minor != ::minor(opened.st_dev)) {
      continue;
    }
    std::string command;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, command);
    return "process " + std::to_string(pid) + (command.empty() ? "" : " (" + command + ")");
  }
  return {};
}

int Unlock(File& file) {
  if (!file.IsOpen()) return error::kFileNotOpen;
  return RetryingFlock(file.Descriptor(), LOCK_UN) == 0 ? error::kNone : error::kAccessDenied;
}

bool NameRefersTo(std::string_view dosName, const File& file) {
  struct stat opened {};
  struct stat named {};
  if (!file.IsOpen() || ::fstat(file.Descriptor(), &opened) != 0) return false;
  const std::string path = HostPath(dosName);
  if (::lstat(path.c_str(), &named) != 0) return false;
  // A name that is a symbolic link is taken as it resolves: its directory lists the link itself.
  if (S_ISLNK(named.st_mode)) {
    return ::stat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
  }
  ino_t listed = 0;
  return named.st_dev == opened.st_dev && Listing(path, &listed) && listed == opened.st_ino;
}

bool DirectoryLists(std::string_view dosName) {
  ino_t listed = 0;
  return Listing(HostPath(dosName), &listed);
}

int OpenLocked(std::string_view dosName, OpenMode mode, File& file) {
  for (int tries = 0; tries < kMostRenames; ++tries) {
    int error = file.OpenFresh(dosName, mode);
    if (error == error::kNone) error = LockExclusive(file, dosName);
    if (error != error::kNone) {
      file.Close();
      return error;
    }
    if (NameRefersTo(dosName, file)) return error::kNone;
    file.Close();
    // Renamed while we waited: the name leads to the new file at once. A network client that
    // still caches the old name lets go of it soon (the listing has told it the new one already).
    if (tries > 0) std::this_thread::sleep_for(kRenamedPause);
  }
  // A name that never leads to the file its directory lists (a file system whose listing numbers
  // its files otherwise) is not waited on for good.
  return error::kAccessDenied;
}

}  // namespace pc::dos
