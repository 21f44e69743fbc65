#include "pc/dos/file_bytes.h"

#include "pc/dos/dos_file.h"

namespace pc {

namespace {
constexpr std::size_t kChunk = 16384;
}

int ReadBytesFrom(std::string_view dosName, std::int64_t position, std::string& bytes) {
  bytes.clear();
  dos::File file;
  // The queue and the work file: other machines may just have written them.
  int error = file.OpenFresh(dosName, dos::OpenMode::kRead);
  if (error == dos::error::kNone) error = file.Seek(position);
  if (error != dos::error::kNone) return error;
  char chunk[kChunk];
  for (;;) {
    const long count = file.Read(chunk, sizeof chunk, &error);
    if (count < 0) return error;
    if (count == 0) return file.Close();
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
}

}  // namespace pc
