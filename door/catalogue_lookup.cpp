#include "door/catalogue_lookup.h"

#include "door/setup/upper_case.h"
#include "platform/text_file.h"

namespace reeltrove {

namespace {

constexpr std::size_t kShortestName = 4;
constexpr std::size_t kFileNameColumns = 12;

}  // namespace

LookupOutcome LookUpFile(std::string_view catalogue, std::string_view typedName, pc::ShortText& fileName) {
  if (catalogue.empty()) return LookupOutcome::kInvalid;
  pc::TextReader reader;
  if (reader.Open(catalogue) != pc::dos::error::kNone) return LookupOutcome::kInvalid;
  const pc::ShortText name = UpperCase(typedName);
  while (!reader.Eof()) {
    pc::ShortText line;
    reader.ReadLine(line);
    reader.TakeError();
    line = UpperCase(line);
    if (name.size() < kShortestName || name.size() > kFileNameColumns) return LookupOutcome::kInvalid;
    fileName = line.substr(0, kFileNameColumns);
    if (line.starts_with(name)) return LookupOutcome::kFound;
  }
  return LookupOutcome::kNotFound;
}

}  // namespace reeltrove
