// Runs the door's catalogue look-up once and reports its outcome, its time and the process's peak
// memory, for bench/catalogue_lookup.sh.
// Usage: catalogue_lookup_driver CATALOGUE NAME
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "door/catalogue_lookup.h"

namespace {

const char* OutcomeName(reeltrove::LookupOutcome outcome) {
  switch (outcome) {
    case reeltrove::LookupOutcome::kInvalid: return "invalid";
    case reeltrove::LookupOutcome::kNotFound: return "not-found";
    case reeltrove::LookupOutcome::kFound: return "found";
  }
  return "?";
}

// The peak resident size of this process so far, in KiB.
long PeakResidentKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CATALOGUE NAME\n", argv[0]);
    return 2;
  }
  pc::ShortText fileName;
  const auto start = std::chrono::steady_clock::now();
  const reeltrove::LookupOutcome outcome = reeltrove::LookUpFile(argv[1], argv[2], fileName);
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%s %.1f ms %ld KiB\n", OutcomeName(outcome), elapsed.count(), PeakResidentKiB());
  return 0;
}
