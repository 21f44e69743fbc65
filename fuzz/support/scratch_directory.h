#pragma once
// The directory a target's runs work in: made once per process under the system's temporary
// directory, it is the current directory and is emptied before each run, so that no run sees
// what an earlier one left and fuzzers running side by side never share files. The fuzzer's own
// current directory (where its corpus lies) is given back when the run ends.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// One run in the scratch directory: it is emptied and made the current directory for the run's life.
class ScratchRun {
 public:
  ScratchRun();
  ~ScratchRun();
  ScratchRun(const ScratchRun&) = delete;
  ScratchRun& operator=(const ScratchRun&) = delete;

 private:
  std::filesystem::path previous_;
};

// Writes a file (bytes as given) relative to the current directory, making its directories.
void WriteFile(const std::string& name, std::string_view bytes);

// The bytes of a file relative to the current directory (empty when there is none).
std::string ReadFile(const std::string& name);

// Every path under a directory, relative to it, sorted.
std::vector<std::string> ListTree(const std::filesystem::path& directory);

}  // namespace fuzz
