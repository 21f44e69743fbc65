/*
 * Reads a fuzz input as control bytes, each followed by its piece, and either feeds the pieces to
 * a line filter or joins them unfiltered. Both ways go through ForEachPiece, so SplitPieces yields
 * the very bytes RunFilter fed in, and a target can compare the two.
 */
#include "fuzz/support/line_filter_runs.h"

#include <algorithm>
#include <string_view>

namespace fuzz {

namespace {

constexpr std::uint8_t kOutgoing = 0x80;
constexpr std::uint8_t kLengthBits = 0x0F;

// Calls the visitor with each piece and whether it goes out.
template <typename Visitor>
void ForEachPiece(const std::uint8_t* data, std::size_t size, Visitor visit) {
  for (std::size_t at = 0; at < size;) {
    const std::uint8_t control = data[at++];
    // Cut to what is left: control 0x83 asks for 4 outgoing bytes but gets 2 when only 2 remain,
    // and a control byte at the very end gives an empty piece.
    const std::size_t length = std::min<std::size_t>(1 + (control & kLengthBits), size - at);
    visit(std::string_view(reinterpret_cast<const char*>(data + at), length), (control & kOutgoing) != 0);
    at += length;
  }
}

}  // namespace

FilteredBytes RunFilter(pc::LineFilter& filter, const std::uint8_t* data, std::size_t size,
                        const std::function<void(pc::LineFilter&, FilteredBytes&)>& betweenPieces) {
  FilteredBytes bytes;
  filter.Start(bytes.wire);
  ForEachPiece(data, size, [&](std::string_view piece, bool outgoing) {
    if (outgoing) {
      filter.Outgoing(piece, bytes.wire);
    } else {
      filter.Incoming(piece, bytes.received, bytes.reply);
    }
    if (betweenPieces) betweenPieces(filter, bytes);
  });
  return bytes;
}

void SplitPieces(const std::uint8_t* data, std::size_t size, std::string* outgoing, std::string* incoming) {
  ForEachPiece(data, size, [&](std::string_view piece, bool out) { (out ? *outgoing : *incoming) += piece; });
}

}  // namespace fuzz
