#pragma once
// A file the night run appends entries to, held open from its first entry to the end of the run:
// the run log, the failure log, the progress mark. Each entry is one write that reaches the disk
// (fdatasync) before Append returns, so that the step after it may rely on it: a power cut then
// leaves the entry whole, never a run of NULs where the file's new size was committed without its
// bytes. An entry that no later step relies on may be left to the kernel to write, on a disk of
// this machine's own (a power cut may then leave it whole, cut, a run of NULs or nothing; the next
// flushed entry takes it along). A file the first Append creates has its directory flushed too, so
// that its name survives.
#include <string_view>

#include "pc/dos/text_file.h"

namespace dusktrove {

// When an entry reaches the disk: before Append returns, or, on a disk of this machine's own, when
// the kernel writes it back. A network client's file is synced all the same: another machine could
// read an unsynced entry late, after the run lock is let go and behind a later run's entries.
enum class Flush { kBeforeReturn, kByTheKernelOnLocalDisk };

class FlushedLog {
 public:
  explicit FlushedLog(const char* dosName) : dosName_(dosName) {}

  // Appends the entry whole (a write that fails part-way is cut back) and has it reach the disk as
  // flush says, opening the file on the first call. An end-of-file mark (Ctrl-Z) that a DOS editor
  // left at its end is written over. Returns 0 or the DOS error (the next call opens the file again).
  int Append(std::string_view entry, Flush flush = Flush::kBeforeReturn);

  // Closes the file (the next Append opens it again): before it is deleted or renamed, and at the
  // end of the run.
  void Close();

 private:
  int Open();

  const char* dosName_;
  pc::TextWriter writer_;
  bool open_ = false;
  bool onLocalDisk_ = false;  // of the file open
};

}  // namespace dusktrove
