#include "door/catalogue_lookup.h"

#include "door/upper_case.h"
#include "pc/dos/text_file.h"

namespace reeltrove {

namespace {

constexpr std::size_t kShortestName = 4;
constexpr std::size_t kFileNameColumns = 12;

}  // namespace

LookupOutcome LookUpFile(std::string_view catalogue, std::string_view typedName, pc::ShortText& fileName) {
  if (catalogue.empty()) return LookupOutcome::kInvalid;
  pc::TextReader reader;
  if (reader.Open(catalogue) != pc::dos::error::kNone) return LookupOutcome::kInvalid;
  // A catalogue with no line at all finds nothing, whatever was typed.
  if (reader.Eof()) return LookupOutcome::kNotFound;
  const pc::ShortText name = UpperCase(typedName);
  if (name.size() < kShortestName || name.size() > kFileNameColumns) return LookupOutcome::kInvalid;
  pc::ShortText line;
  while (!reader.Eof()) {
    // The lines are compared in the reader's buffer; only the one that matches is read out, and
    // it counts only when the reader could read it whole.
    if (reader.FindLineBeginningWith(name) && reader.ReadLine(line)) {
      fileName = UpperCase(std::string_view(line).substr(0, kFileNameColumns));
      return LookupOutcome::kFound;
    }
    reader.TakeError();  // a line the reader could not read whole is passed over
  }
  return LookupOutcome::kNotFound;
}

}  // namespace reeltrove
