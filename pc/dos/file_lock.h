#pragma once
// An exclusive lock on an open DOS file, shared by every program that takes turns on one file
// (the door appending to "flagfile", the night runner taking it over).
//
// The lock belongs to the open file, not to its name: a file that another holder renamed or
// replaced while one waited is locked, but is no longer the file the name refers to. So a holder
// opens the name, locks it, and checks NameRefersTo; if the check fails it opens the name again
// (OpenLocked does all three).
//
// The check asks the directory itself, not the name: on a network file system a client caches
// names for a while, so that a name still leads to the file another machine renamed, and the
// check would pass on the file it was meant to catch. A directory listing is the server's.
#include <functional>
#include <string>
#include <string_view>

#include "pc/dos/dos_file.h"

namespace pc::dos {

// A wait for a lock that another holds, as the program's lock waiter sees it.
struct LockWait {
  const File& file;
  std::string_view name;  // the file's DOS name, as the program gave it ("" when it gave none)
  bool begins;            // the first look of this wait: the lock was just found held
};

// What the program does while it waits for a lock another holds, as a DOS program installs a
// handler: called between tries to take the lock; it rests (a tenth of a second or so) and may
// tell the sysop, answer keys or end the program. False gives the wait up: the lock is refused.
// With none installed the wait lasts until the lock is free.
using LockWaiter = std::function<bool(const LockWait& wait)>;
void SetLockWaiter(LockWaiter waiter);

// Waits until the open file is locked exclusively; the lock lasts until Unlock or Close. The
// sysop's screen is brought up to date before a wait, a termination request ends the program in
// the wait, and the lock waiter (if any) has its say meanwhile. Returns 0 or the DOS error (5,
// with the reason, when the waiter gave the wait up).
int LockExclusive(File& file, std::string_view name = {});

// Who holds a lock on the open file, where this system can tell (a holder on another machine of
// a network file system it cannot): "process 1234 (dusktrove)", or "".
std::string LockHolder(const File& file);

// Gives the lock up; returns 0 or the DOS error.
int Unlock(File& file);

// True when the DOS name, as its directory lists it now, is the open file itself (it was not
// renamed or replaced since).
bool NameRefersTo(std::string_view dosName, const File& file);

// True when the DOS name's directory, read now, lists the name: a network client's cached names
// aside.
bool DirectoryLists(std::string_view dosName);

// Opens the DOS name in the mode and locks it, until the file locked is the one the name refers
// to. Returns 0 (file open and locked) or the DOS error of the open or the lock.
int OpenLocked(std::string_view dosName, OpenMode mode, File& file);

}  // namespace pc::dos
