#include "pc/text/line_start_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pc {

namespace {

// Sixteen bytes, compared and combined in one step each (GCC and Clang vector extensions: SSE2
// on x86-64, NEON on ARM).
using Bytes = std::uint8_t __attribute__((vector_size(16)));
constexpr std::size_t kVectorBytes = sizeof(Bytes);
constexpr std::size_t kBlockBytes = 4 * kVectorBytes;

// CR (13) and LF (10) both become 15 with the low three bits set; so do 8 to 14, which the check
// after the filter turns away.
constexpr std::uint8_t kLineEndBits = 0x07;
constexpr std::uint8_t kLineEndLike = 0x0F;
// A capital letter and its small letter differ only in this bit; setting it in both makes them
// one, and lets a few other pairs through (the check after the filter turns them away).
constexpr std::uint8_t kCaseBit = 0x20;

// The sixteen bytes from at, however at is aligned.
Bytes Load(const char* at) {
  Bytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// What the filter looks for: the first characters of the text (up to kCompared of them), each
// with the case bit set.
constexpr std::size_t kCompared = 3;
struct Wanted {
  std::uint8_t characters[kCompared];
  std::size_t count;
};

// The characters the filter compares, from the text (which is not empty).
Wanted WantedOf(std::string_view capitals) {
  Wanted wanted{{}, std::min(capitals.size(), kCompared)};
  for (std::size_t i = 0; i < wanted.count; ++i) {
    wanted.characters[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(capitals[i]) | kCaseBit);
  }
  return wanted;
}

// 0xFF in each lane of the sixteen positions from at that follow a line end and hold the last
// compared character of the text where it belongs, 0 elsewhere: the cheap half of the filter. The
// last rather than the first, since a catalogue's names often share their first letters.
Bytes CheapCandidates(const char* at, const Wanted& wanted) {
  const std::size_t last = wanted.count - 1;
  return ((Load(at - 1) | kLineEndBits) == kLineEndLike) & ((Load(at + last) | kCaseBit) == wanted.characters[last]);
}

// The same with the other characters compared too: the whole filter.
Bytes Candidates(const char* at, const Wanted& wanted) {
  Bytes found = CheapCandidates(at, wanted);
  for (std::size_t i = 0; i + 1 < wanted.count; ++i) found &= (Load(at + i) | kCaseBit) == wanted.characters[i];
  return found;
}

constexpr std::size_t kWords = sizeof(Bytes) / sizeof(std::uint64_t);

// The lane of the first candidate, or kVectorBytes when there is none.
std::size_t FirstLane(Bytes found) {
  std::uint64_t words[kWords];
  std::memcpy(words, &found, sizeof words);
  for (std::size_t i = 0; i < kWords; ++i) {
    if (words[i] != 0) return i * 8 + static_cast<std::size_t>(__builtin_ctzll(words[i])) / 8;
  }
  return kVectorBytes;
}

// True when any lane is set.
bool AnyLane(Bytes found) {
  std::uint64_t words[kWords];
  std::memcpy(words, &found, sizeof words);
  std::uint64_t any = 0;
  for (std::uint64_t word : words) any |= word;
  return any != 0;
}

// The same filter, one position at a time, for the last few bytes (where the text ends before
// a character to compare, the position stays a candidate).
bool IsCandidate(const char* text, std::size_t at, std::size_t end, const Wanted& wanted) {
  const auto byte = [text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  if ((byte(at - 1) | kLineEndBits) != kLineEndLike) return false;
  for (std::size_t i = 0; i < wanted.count && at + i < end; ++i) {
    if ((byte(at + i) | kCaseBit) != wanted.characters[i]) return false;
  }
  return true;
}

}  // namespace

std::size_t NextLineStartCandidate(const char* text, std::size_t from, std::size_t end, std::string_view capitals) {
  if (capitals.empty()) return from < end ? from : end;
  const Wanted wanted = WantedOf(capitals);
  std::size_t at = from;
  // The loads reach kCompared - 1 bytes past each vector (the later characters), so a vector is
  // only taken whole while those bytes are still inside the text.
  const std::size_t reach = kCompared - 1;
  // Blocks of four vectors: most hold no line start that passes the cheap half of the filter,
  // and those are passed over after it.
  while (at + kBlockBytes + reach <= end) {
    const char* block = text + at;
    if (!AnyLane(CheapCandidates(block, wanted) | CheapCandidates(block + kVectorBytes, wanted) |
                 CheapCandidates(block + 2 * kVectorBytes, wanted) |
                 CheapCandidates(block + 3 * kVectorBytes, wanted))) {
      at += kBlockBytes;
      continue;
    }
    const Bytes found[4] = {Candidates(block, wanted), Candidates(block + kVectorBytes, wanted),
                            Candidates(block + 2 * kVectorBytes, wanted), Candidates(block + 3 * kVectorBytes, wanted)};
    if (AnyLane(found[0] | found[1] | found[2] | found[3])) {
      for (std::size_t vector = 0; vector < 4; ++vector) {
        if (const std::size_t lane = FirstLane(found[vector]); lane < kVectorBytes) {
          return at + vector * kVectorBytes + lane;
        }
      }
    }
    at += kBlockBytes;
  }
  while (at + kVectorBytes + reach <= end) {
    if (const std::size_t lane = FirstLane(Candidates(text + at, wanted)); lane < kVectorBytes) return at + lane;
    at += kVectorBytes;
  }
  for (; at < end; ++at) {
    if (IsCandidate(text, at, end, wanted)) return at;
  }
  return end;
}

}  // namespace pc
