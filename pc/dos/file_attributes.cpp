/*
 * Tests the permission bits of the file HostPath finds; a failed stat counts as not read-only.
 */
#include "pc/dos/file_attributes.h"

#include <sys/stat.h>

#include "pc/dos/dos_file.h"

namespace pc::dos {

bool IsReadOnly(std::string_view dosName) {
  struct stat info {};
  if (::stat(HostPath(dosName).c_str(), &info) != 0) return false;
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace pc::dos
