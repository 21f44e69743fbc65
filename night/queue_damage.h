#pragma once
// A damaged work file: an end-of-file mark (Ctrl-Z, 0x1A) with more than end marks after it, as a
// damaged or hand-edited "flagfile" may hold. The text ends at the mark, so the requests after it
// would go unread and be deleted with the file; instead the run carries out the whole records
// before the damage and keeps the rest, from the start of the record the mark cuts, for the sysop
// in "flagfile.bad". End marks alone at the end (as DOS editors leave them) are no damage.
#include <cstdint>
#include <string>
#include <string_view>

namespace dusktrove {

inline constexpr char kDamagedRest[] = "flagfile.bad";

struct QueueDamage {
  bool found = false;
  std::int64_t endMarkAt = 0;  // the byte position of the first end mark
  int wholeRecords = 0;        // the whole records before it, to be carried out
  std::int64_t restFrom = 0;   // where the record the mark cuts (or the mark itself) begins
  std::string rest;            // the bytes from there to the end of the file
};

// Looks for damage in the file; none when it cannot be read (the walk then says why).
QueueDamage FindDamage(std::string_view dosName);

// Appends the damaged rest to "flagfile.bad" (created when missing) and has it reach the disk,
// unless the file ends with it already (kept by a run that was killed before it deleted the work
// file). Returns 0 or the DOS error.
int KeepDamagedRest(const QueueDamage& damage);

}  // namespace dusktrove
