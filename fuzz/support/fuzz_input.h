#pragma once
// One fuzz input taken apart: the files and keys a target needs, separated by a line of five
// equals signs, so that a seed stays a readable file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The line that ends one part of an input and begins the next.
inline constexpr std::string_view kPartSeparator = "\n=====\n";

// Exactly count parts: missing ones are empty, and the last keeps any further separators.
std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, std::size_t count);

// The whole input as text.
inline std::string WholeInput(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Ends the run as a crash, so that the fuzzer keeps the input, when an expectation of the target fails.
void Expect(bool holds, std::string_view what);

}  // namespace fuzz
