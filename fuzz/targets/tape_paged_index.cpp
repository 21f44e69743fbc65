// The paged index TAPE keeps of a volume, "tapevol1.idx", with any pages: the input is the header's
// page size (4 bytes), key and member counts (8 each) and direct flag (1), then the pages. The
// target writes the magic, the page count, the stamp of the volume as it is and the CRCs of the
// header and of each page around them, as a damaged or hand-made index that still checks out. A
// restore through it gives an occurrence of the member or fails.
#include <zlib.h>


#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/scratch_directory.h"
#include "fuzz/support/tape_runs.h"
#include "tape/volume_index.h"

namespace {

constexpr char kVolume[] = "VOL1.TAR";
constexpr std::size_t kFixedFields = 4 + 8 + 8 + 1;  // page bytes, keys, members, direct

std::uint32_t Crc32(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

void PutNumber(std::string* into, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) into->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t GetNumber(std::string_view from, std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(from[i])} << (8 * i);
  return value;
}

// The index file of the fields and pages, for the volume as it is now.
std::string IndexOf(std::string_view input) {
  tape::VolumeStamp stamp;
  fuzz::Expect(tape::StampVolume(kVolume, &stamp), "the volume can be stamped");
  const std::uint64_t pageBytes = GetNumber(input.substr(0, 4), 4);
  std::string_view pages = input.substr(kFixedFields);
  const std::uint64_t pageCount = pageBytes < 4 ? 0 : pages.size() / pageBytes;
  const std::string stampLine = tape::StampLine(stamp);
  std::string index = "TAPE-INDEX 4\n";
  PutNumber(&index, pageBytes, 4);
  PutNumber(&index, pageCount, 8);
  index += input.substr(4, 8 + 8 + 1);
  PutNumber(&index, stampLine.size(), 4);
  index += stampLine;
  PutNumber(&index, Crc32(index), 4);
  for (std::uint64_t page = 0; page < pageCount; ++page) {
    const std::string_view rest = pages.substr(page * pageBytes + 4, pageBytes - 4);
    PutNumber(&index, Crc32(rest), 4);
    index += rest;
  }
  return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kFixedFields) return 0;
  const fuzz::ScratchRun scratch;
  fuzz::WriteFile("tape.cfg", std::string("1 ") + kVolume + "\n");
  fuzz::WriteFile(kVolume, fuzz::SampleVolume(false));
  fuzz::WriteFile("tapevol1.idx", IndexOf(std::string_view(reinterpret_cast<const char*>(data), size)));
  fuzz::ExpectRestoresSound(kVolume, {"GAMES/A.TXT", "GAMES/B.ZIP", "UTILS/C.ARJ", "GAMES/NONE.TXT"});
  return 0;
}
