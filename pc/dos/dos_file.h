#pragma once
// DOS files on the host's: DOS names translated to host paths, and files opened, read, written,
// positioned and deleted with DOS error codes (2, file not found, told apart from the others).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::dos {

// DOS error codes, as IOResult and the DOS services report them.
namespace error {
constexpr int kNone = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kDiskRead = 100;
constexpr int kDiskWrite = 101;
constexpr int kFileNotOpen = 103;
constexpr int kInvalidNumericFormat = 106;
}  // namespace error

// The host path of a DOS name: a drive prefix such as C: is dropped, \ and / separate components,
// and each component is matched to an existing entry without regard to letter case (a component
// that matches nothing is kept as written, so new files can be created under it).
std::string HostPath(std::string_view dosName);

enum class OpenMode {
  kRead,          // existing file, reading only
  kReadWrite,     // existing file, reading and writing
  kCreate,        // created or truncated, writing and reading
  kOpenOrCreate,  // existing file kept as it is, or a new empty one; reading and writing
  // Existing file, reading, and writing at its end (O_APPEND from the open on, which a network
  // file system's server honours: each write goes to the end the server knows, not to a size a
  // client may have cached).
  kAppend,
  kAppendOrCreate,  // as kAppend, or a new empty file
};

// One open DOS file handle. Closed by Close() or when it goes.
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  // Opens a DOS name; returns 0 or the DOS error. Only a regular file opens: a directory, a FIFO,
  // a device or a socket gives the DOS error 5 (LastErrorReason says which), and opening never
  // waits (a FIFO with no writer would hold the program for good).
  int Open(std::string_view dosName, OpenMode mode);
  // Opens as Open does, a file that another machine may just have written: its size is taken as
  // the file system holds it (FreshSize), and a name that a network client still caches for a file
  // deleted elsewhere is looked up again until the client lets go of it. Returns 0 or the DOS error.
  int OpenFresh(std::string_view dosName, OpenMode mode);
  bool IsOpen() const { return fd_ >= 0; }

  // Reads up to size bytes; returns the count (0 at the end) or -1 with *error set.
  long Read(void* buffer, std::size_t size, int* error);
  // Writes all bytes in one write; returns 0 or the DOS error.
  int Write(const void* data, std::size_t size);
  // Moves to an absolute byte position; returns 0 or the DOS error.
  int Seek(std::int64_t position);
  // The current byte position, or -1.
  std::int64_t Position() const;
  // Cuts the file (or lengthens it with zeros) to a size; returns 0 or the DOS error.
  int Truncate(std::int64_t size);
  // Has what was written reach the disk; returns 0 or the DOS error.
  int Sync();
  // Has what was written reach the disk with what is needed to read it back (its size), but not
  // times that changed with it (fdatasync): for an append that a later step relies on. Returns 0
  // or the DOS error.
  int SyncData();
  // The file's size in bytes, or -1.
  std::int64_t Size() const;
  // The file's size as the file system holds it now, or -1: on a network file system another
  // machine may have written to it since this client cached its size and its contents. What is
  // written is synced (a GlusterFS client then holds the servers' size), the size asked with
  // AT_STATX_FORCE_SYNC (an NFS client asks its server), and later reads see the file as it is.
  // On a disk of this machine's own (ext2/3/4, XFS, Btrfs, F2FS, tmpfs) the kernel's size is the
  // file's and nothing is synced: a sync there would only flush the disk's cache. For files others
  // write to under a lock, taken before it is read or cut. -1 with ESTALE or ENOENT when the file
  // was deleted elsewhere before this client really opened it.
  std::int64_t FreshSize();
  // True for a file on a disk of this machine's own (ext2/3/4, XFS, Btrfs, F2FS, tmpfs): what is
  // written to it is what every process here reads at once, and a power cut can only lose what did
  // not reach the disk. False for any other (a network client's file, where another machine may
  // see an unsynced write late, or never), and when it cannot be told.
  bool OnLocalDisk() const;
  // Closes the handle; returns 0 or the DOS error.
  int Close();

  // The host descriptor, for the platform's own use (locking).
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

// Deletes a file; returns 0 or the DOS error.
int DeleteFile(std::string_view dosName);

// Renames a file; returns 0 or the DOS error.
int RenameFile(std::string_view fromDosName, std::string_view toDosName);

// Has the directory that holds the DOS name reach the disk (fsync of the directory): after a file
// is created, renamed or deleted there, the change survives a power cut only once its directory
// is on the disk. Returns 0 or the DOS error.
int SyncDirectoryOf(std::string_view dosName);

// The DOS error for a host errno.
int ErrorFromErrno(int hostErrno, std::string_view dosName);

// What the last failure of a DOS file service was, in words ("No space left on device", "not a
// regular file"), as DOS's extended error information tells more than the error code. Empty when
// nothing has failed.
std::string LastErrorReason();

// Notes the reason of a failure that is no host error (a lock waited for too long) for
// LastErrorReason, and returns the DOS error.
int FailedWith(int dosError, std::string reason);

// The DOS error in words, with the last failure's reason when there is one: for the system log.
std::string DescribeError(int dosError);

}  // namespace pc::dos
