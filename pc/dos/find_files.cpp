/*
 * Lists a directory's regular files whose names fit a wildcard pattern, ignoring the case of ASCII
 * letters. The pattern is tested first, so only names that fit cost a stat.
 */
#include "pc/dos/find_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "pc/dos/dos_file.h"

namespace pc::dos {

namespace {

char Capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// The dot is an ordinary character here: *.* does not match README.
bool NameMatches(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == '*') {
    // The bound is inclusive so that a star may take everything left: A* matches a.
    for (std::size_t skipped = 0; skipped <= name.size(); ++skipped) {
      if (NameMatches(pattern.substr(1), name.substr(skipped))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  if (pattern.front() != '?' && Capital(pattern.front()) != Capital(name.front())) return false;
  return NameMatches(pattern.substr(1), name.substr(1));
}

std::vector<std::string> FindFiles(std::string_view dosDirectory, std::string_view pattern) {
  const std::string directory = dosDirectory.empty() ? "." : HostPath(dosDirectory);
  std::vector<std::string> names;
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (NameMatches(pattern, name) && IsRegularFile(directory + "/" + name)) names.push_back(name);
  }
  ::closedir(listing);
  // readdir promises no order; bytewise, B sorts before a.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pc::dos
