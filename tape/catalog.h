#pragma once
// TAPE catalog: a volume listed as a door catalogue, and its index kept beside tape.cfg.
#include <ostream>

#include "tape/tape_result.h"

namespace tape {

// The catalogue columns the door takes a file name from.
constexpr std::size_t kCatalogueNameColumns = 12;

// Writes one CR LF line per regular file whose base name fits the name columns (the name, its
// size and date) to out; names that do not fit are listed on err. Saves the volume's index.
TapeResult Catalog(int volume, std::ostream& out, std::ostream& err);

}  // namespace tape
