#include "door/catalogue_lookup.h"

#include "door/upper_case.h"
#include "platform/text_file.h"

namespace reeltrove {

namespace {

constexpr std::size_t kShortestName = 4;
constexpr std::size_t kFileNameColumns = 12;

// True when the line's first characters, in capitals, are the name (which is in capitals).
bool BeginsWith(std::string_view line, const pc::ShortText& capitalName) {
  return line.size() >= capitalName.size() && UpperCase(line.substr(0, capitalName.size())) == capitalName;
}

}  // namespace

LookupOutcome LookUpFile(std::string_view catalogue, std::string_view typedName, pc::ShortText& fileName) {
  if (catalogue.empty()) return LookupOutcome::kInvalid;
  pc::TextReader reader;
  if (reader.Open(catalogue) != pc::dos::error::kNone) return LookupOutcome::kInvalid;
  const pc::ShortText name = UpperCase(typedName);
  pc::ShortText line;
  while (!reader.Eof()) {
    // A line the reader could not read whole is passed over: only a whole line may match.
    const bool whole = reader.ReadLine(line);
    reader.TakeError();
    if (name.size() < kShortestName || name.size() > kFileNameColumns) return LookupOutcome::kInvalid;
    if (whole && BeginsWith(line, name)) {
      fileName = UpperCase(std::string_view(line).substr(0, kFileNameColumns));
      return LookupOutcome::kFound;
    }
  }
  return LookupOutcome::kNotFound;
}

}  // namespace reeltrove
