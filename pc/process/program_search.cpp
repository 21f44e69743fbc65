#include "pc/process/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include "pc/process/process.h"

namespace pc {

namespace {
bool Runnable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}
}  // namespace

std::optional<std::string> FindProgram(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    return Runnable(std::string(name)) ? std::optional<std::string>(std::string(name)) : std::nullopt;
  }
  const std::string path = FindEnv("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const std::string directory = end == start ? "." : path.substr(start, end - start);
    const std::string candidate = directory + "/" + std::string(name);
    if (Runnable(candidate)) return candidate;
    if (end == path.size()) return std::nullopt;
    start = end + 1;
  }
}

}  // namespace pc
