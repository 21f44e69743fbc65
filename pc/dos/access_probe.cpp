/*
 * Tests access by doing the real operation through the DOS file layer, so the errors are those a
 * program would meet.
 */
#include "pc/dos/access_probe.h"

#include <sys/stat.h>

#include <string>

#include "pc/dos/dos_file.h"
#include "pc/dos/file_lock.h"

namespace pc::dos {

namespace {
constexpr char kProbeName[] = "reeltrov.chk";

// The DOS directory of a DOS name, with its separator, or empty for the current directory.
std::string DirectoryOf(std::string_view dosName) {
  const std::size_t slash = dosName.find_last_of("\\/");
  return slash == std::string_view::npos ? std::string() : std::string(dosName.substr(0, slash + 1));
}
}  // namespace

int ProbeReadable(std::string_view dosName) {
  File file;
  int error = file.Open(dosName, OpenMode::kRead);
  if (error != error::kNone) return error;
  char byte = 0;
  // Only a negative count is a failure, so an empty file passes.
  if (file.Read(&byte, 1, &error) < 0) return error;
  return file.Close();
}

int ProbeWritableDirectory(std::string_view dosDirectory) {
  std::string name(dosDirectory);
  // Without the separator the probe's name would run into the directory's last part. An empty name
  // gets none, as that would point to the root.
  if (!name.empty() && name.back() != '\\' && name.back() != '/') name += '\\';
  name += kProbeName;
  File file;
  int error = file.Open(name, OpenMode::kCreate);
  if (error != error::kNone) return error;
  error = file.Close();
  // Deleted even when closing failed; the close error is still the one returned.
  const int deleteError = DeleteFile(name);
  return error != error::kNone ? error : deleteError;
}

int ProbeAppendable(std::string_view dosName) {
  File file;
  const int error = OpenLocked(dosName, OpenMode::kAppend, file);
  // The directory is tried instead, so the missing file itself is not created.
  if (error == error::kFileNotFound) return ProbeWritableDirectory(DirectoryOf(dosName));
  if (error != error::kNone) return error;
  return file.Close();
}

bool IsDirectory(std::string_view dosName) {
  struct stat info {};
  return ::stat(HostPath(dosName).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace pc::dos
