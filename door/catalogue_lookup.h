#pragma once
// The look-up of a typed file name in a volume's catalogue.
#include <string_view>

#include "pc/text/short_text.h"

namespace reeltrove {

enum class LookupOutcome {
  kInvalid,   // no catalogue to search, or a name of fewer than 4 or more than 12 characters
  kNotFound,  // no line of the catalogue begins with the name
  kFound,     // fileName holds the first 12 characters of the first line that does
};

// Searches the catalogue for the first line that begins with the typed name, letter case aside.
// The name's length is judged only once the catalogue is known to hold a line, so an empty
// catalogue finds nothing whatever was typed. Read errors inside the catalogue are passed over.
LookupOutcome LookUpFile(std::string_view catalogue, std::string_view typedName, pc::ShortText& fileName);

}  // namespace reeltrove
