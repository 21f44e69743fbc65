#include "pc/dos/current_directory.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "pc/dos/dos_file.h"

namespace pc::dos {

namespace {

struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};

}  // namespace

std::string GetCurrentDirectory() {
  // getcwd with no buffer allocates one as long as the path needs: a host path has no 255 limit.
  const std::unique_ptr<char, FreeDeleter> path(::getcwd(nullptr, 0));
  return path ? std::string(path.get()) : std::string();
}

int ChangeDirectory(const std::string& path) {
  if (::chdir(path.c_str()) == 0) return error::kNone;
  return errno == EACCES || errno == EPERM ? error::kAccessDenied : error::kPathNotFound;
}

}  // namespace pc::dos
