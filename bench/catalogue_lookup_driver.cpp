// Runs the door's catalogue look-up once and reports its outcome, its time and the process's peak
// memory, for bench/catalogue_lookup.py.
// Usage: catalogue_lookup_driver CATALOGUE NAME
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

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

// The peak resident size of this program so far, in KiB: VmHWM belongs to the program's own memory
// map, where getrusage's peak would also count what the parent held before it ran this program.
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string field;
  while (status >> field) {
    if (field == "VmHWM:") {
      long kib = -1;
      status >> kib;
      return kib;
    }
  }
  return -1;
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
