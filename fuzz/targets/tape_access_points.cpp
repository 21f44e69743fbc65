// The access points TAPE keeps of a gzip-compressed volume, "tapevol1.gzx", with any points: the
// first part of the input is the table after the stamp (its count line, then rows of an offset
// in the decompressed stream, a bit in the volume and a window length), the second part the
// windows' bytes. The target puts the stamp, the rows' CRCs and the table's CRC line, as TAPE
// writes them, beside the volume's true index; a restore through them gives the member or fails.
#include <zlib.h>

#include <sstream>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/scratch_directory.h"
#include "fuzz/support/tape_runs.h"
#include "tape/gzip_access_points.h"
#include "tape/volume_index.h"

namespace {

constexpr char kVolume[] = "VOL1.TGZ";
constexpr char kAccessFile[] = "tapevol1.gzx";

unsigned long Crc32Of(std::string_view bytes) {
  return ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

// The access file of the rows and windows, with the stamp of the volume as it is now.
std::string AccessFileOf(const std::string& rows, const std::string& windowBytes) {
  tape::VolumeStamp stamp;
  fuzz::Expect(tape::StampVolume(kVolume, &stamp), "the volume can be stamped");
  std::istringstream in(rows);
  std::string countLine, line, table, windows;
  std::getline(in, countLine);
  table = "TAPE-GZIP-ACCESS 2\n" + tape::StampLine(stamp) + '\n' + countLine + '\n';
  std::size_t taken = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long long uncompressed = 0, bit = 0;
    std::size_t length = 0;
    fields >> uncompressed >> bit >> length;
    length = std::min(length, tape::kDeflateWindowBytes);
    std::string window = windowBytes.substr(std::min(taken, windowBytes.size()), length);
    window.resize(length, '\0');
    taken += length;
    table += line + ' ' + std::to_string(Crc32Of(window)) + '\n';
    windows += window;
  }
  char end[32];
  std::snprintf(end, sizeof end, "crc32 %08lx", Crc32Of(table));
  return table + end + '\n' + windows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::SplitInput(data, size, 2);
  const fuzz::ScratchRun scratch;
  tape::SetAccessPointSpacing(4096);
  fuzz::WriteFile("tape.cfg", std::string("1 ") + kVolume + "\n");
  fuzz::WriteFile(kVolume, fuzz::SampleVolume(true));
  fuzz::RunTape({"catalog", "/V=1"});  // the volume's true index, and its true access points
  fuzz::WriteFile(kAccessFile, AccessFileOf(parts[0], parts[1]));
  fuzz::ExpectRestoresSound(kVolume, {"GAMES/A.TXT", "GAMES/B.ZIP", "UTILS/C.ARJ"});
  return 0;
}
