/*
 * Cuts a fuzz input into its parts and aborts the process when a target's expectation fails.
 */
#include "fuzz/support/fuzz_input.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  // Stops one part short of count, so that the last takes the whole rest: "a", "b" and "c" with
  // count 2 give "a", then "b" and "c" with their separator.
  while (parts.size() + 1 < count) {
    const std::size_t end = rest.find(kPartSeparator);
    if (end == std::string_view::npos) break;
    parts.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + kPartSeparator.size());
  }
  parts.emplace_back(rest);
  parts.resize(count);
  return parts;
}

void Expect(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz target expectation failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace fuzz
