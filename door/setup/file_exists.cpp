#include "door/setup/file_exists.h"

#include "pc/dos/dos_file.h"
#include "pc/dos/file_attributes.h"

namespace reeltrove {

bool FileExists(std::string_view name) {
  if (name.empty()) return false;
  pc::dos::File file;
  if (file.Open(name, pc::dos::OpenMode::kReadWrite) != pc::dos::error::kNone) return false;
  file.Close();
  // The superuser opens a read-only file for writing all the same; the mark is what counts.
  return !pc::dos::IsReadOnly(name);
}

}  // namespace reeltrove
