// The catalogue look-up reading a whole catalogue that holds no match: lines a second, for
// catalogues of a thousand to a million lines.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/catalogue_lookup.h"

namespace {

// A catalogue of the given number of lines in the temporary directory, gone with the object.
class Catalogue {
 public:
  explicit Catalogue(long lines)
      : path_(std::filesystem::temp_directory_path() / ("reeltrove-bench-DIR-" + std::to_string(lines))) {
    std::ofstream out(path_, std::ios::binary);
    char line[96];
    for (long i = 1; i <= lines; ++i) {
      const int length = std::snprintf(line, sizeof line, "F%07ld.ZIP%9ld  %02ld-%02ld-93  Archived file number %ld\r\n",
                                       i, i * 7 % 999983, i % 12 + 1, i % 28 + 1, i);
      out.write(line, length);
    }
  }
  ~Catalogue() { std::filesystem::remove(path_); }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

void LookUpAMissingName(benchmark::State& state) {
  const Catalogue file(state.range(0));
  const std::string catalogue = file.Path();
  pc::ShortText fileName;
  for (auto _ : state) {
    benchmark::DoNotOptimize(reeltrove::LookUpFile(catalogue, "NOSUCH.ZIP", fileName));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(catalogue)));
}
BENCHMARK(LookUpAMissingName)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The peer: the whole file read into memory and searched for the name at a line's start with
// glibc's memmem, letter case as it stands: the least a look-up through the file must do.
void MemmemThroughTheFile(benchmark::State& state) {
  const Catalogue file(state.range(0));
  const std::string catalogue = file.Path();
  std::string bytes(std::filesystem::file_size(catalogue), '\0');
  for (auto _ : state) {
    const int descriptor = ::open(catalogue.c_str(), O_RDONLY);
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(descriptor, bytes.data() + got, bytes.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(descriptor);
    benchmark::DoNotOptimize(::memmem(bytes.data(), got, "\nNOSUCH.ZIP", 11));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(MemmemThroughTheFile)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
