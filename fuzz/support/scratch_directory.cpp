/*
 * Gives the runs of one process a shared temporary directory, and helpers to write, read and list
 * files. The first ScratchRun makes the directory, each one enters and empties it, and the end of
 * the process removes it. The helpers that take a name resolve it against the current directory,
 * so they reach the scratch files only while a ScratchRun lives.
 */
#include "fuzz/support/scratch_directory.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace fuzz {

namespace {

// Removes the directory when the process ends, however many runs it served.
struct Scratch {
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "reeltrove-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so pattern holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    // Leaves the directory before removing it; the error_code forms keep a failure from throwing
    // out of a destructor.
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

}  // namespace

ScratchRun::ScratchRun() : previous_(std::filesystem::current_path()) {
  static Scratch scratch;
  std::filesystem::current_path(scratch.path);
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path)) {
    // A run may leave a directory it cannot enter; open it up before removing it.
    std::error_code ignored;
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    // This form throws, so a leftover that cannot be removed never passes silently into the next
    // run.
    std::filesystem::remove_all(entry.path());
  }
}

ScratchRun::~ScratchRun() { std::filesystem::current_path(previous_); }

void WriteFile(const std::string& name, std::string_view bytes) {
  const std::filesystem::path path(name);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ListTree(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    names.push_back(std::filesystem::relative(entry.path(), directory).string());
  }
  // Directory iteration has no fixed order; sorting makes the lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fuzz
