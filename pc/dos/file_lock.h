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
#include <string_view>

#include "pc/dos/dos_file.h"

namespace pc::dos {

// Waits until the open file is locked exclusively; the lock lasts until Unlock or Close. The
// sysop's screen is brought up to date before a wait, and a termination request ends the program
// in the wait. Returns 0 or the DOS error.
int LockExclusive(File& file);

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
