#pragma once
// A line filter driven by a fuzz input: the input is cut into pieces, each going one way through
// the filter (from the caller's side inwards, or from the door's side outwards), so that
// sequences are split across calls as a real line splits them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "pc/serial/line_filter.h"

namespace fuzz {

// What went through the filter both ways, and what it owed the caller.
struct FilteredBytes {
  std::string wire;      // towards the caller: its start, then the door's bytes
  std::string received;  // towards the UART
  std::string reply;     // the filter's own answers to the caller
};

// Each piece is a byte whose low 4 bits give the piece's length (1 to 16) and whose high bit
// gives its way (set: outgoing), followed by the piece.
// betweenPieces, when given, runs after each piece (a clock that moves, the filter's tick).
FilteredBytes RunFilter(pc::LineFilter& filter, const std::uint8_t* data, std::size_t size,
                        const std::function<void(pc::LineFilter&, FilteredBytes&)>& betweenPieces = {});

// The pieces of the input joined by their way: what the door sent, and what the caller sent.
void SplitPieces(const std::uint8_t* data, std::size_t size, std::string* outgoing, std::string* incoming);

}  // namespace fuzz
