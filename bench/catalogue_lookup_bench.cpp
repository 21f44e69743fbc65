// The catalogue look-up reading a whole catalogue that holds no match: lines a second, for
// catalogues of a thousand to a million lines.
#include <benchmark/benchmark.h>

#include <cstdio>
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

}  // namespace
