// The text form of the index TAPE kept of a volume, "tapevol1.idx" (still read, and rewritten in
// the paged form), with any entries: the input is the index after its stamp line (the volume's
// offsets are direct when it begins with "1"), and the target puts the stamp of the volume as it
// is and a closing line that checks out around it, as a damaged or hand-edited index that still
// looks whole. A restore through it gives an occurrence of the member or fails.
#include <zlib.h>

#include <algorithm>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/scratch_directory.h"
#include "fuzz/support/tape_runs.h"
#include "tape/volume_index.h"

namespace {

constexpr char kVolume[] = "VOL1.TAR";

// The index text around the entries, as TAPE writes it, for the volume as it is now.
std::string IndexAround(std::string entries) {
  if (entries.empty() || entries.back() != '\n') entries += '\n';
  tape::VolumeStamp stamp;
  fuzz::Expect(tape::StampVolume(kVolume, &stamp), "the volume can be stamped");
  std::string body = "TAPE-INDEX 3\n" + std::string(kVolume) + "\n" + std::to_string(stamp.size) + ' ' +
                     std::to_string(stamp.modifiedSeconds) + ' ' + std::to_string(stamp.modifiedNanoseconds) + ' ' +
                     std::to_string(stamp.inode) + ' ' + std::to_string(stamp.changedSeconds) + ' ' +
                     std::to_string(stamp.changedNanoseconds) + ' ' + entries;
  // The first line of the entries is the rest of the stamp line: the direct flag.
  const std::size_t lines = static_cast<std::size_t>(std::count(entries.begin(), entries.end(), '\n'));
  const unsigned long checksum =
      ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return body + "end " + std::to_string(lines - 1) + ' ' + std::to_string(checksum) + '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchRun scratch;
  fuzz::WriteFile("tape.cfg", std::string("1 ") + kVolume + "\n");
  fuzz::WriteFile(kVolume, fuzz::SampleVolume(false));
  fuzz::WriteFile("tapevol1.idx", IndexAround(fuzz::WholeInput(data, size)));
  fuzz::ExpectRestoresSound(kVolume, {"GAMES/A.TXT", "GAMES/B.ZIP", "UTILS/C.ARJ"});
  return 0;
}
