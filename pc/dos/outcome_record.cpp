/*
 * Writes, parses and matches the records of the outcome file. OutcomeRecordText fixes the order of
 * the lines and ParseOutcomes picks them up by the same offsets, so both change together, along
 * with kOutcomeRecordLines. ReadOutcomes feeds the parser from a byte position and turns its ends
 * into file positions. UntoldOutcomes compares records as text: an outcome counts as told when the
 * record ToldRecord builds for it is present.
 */
#include "pc/dos/outcome_record.h"

#include <array>
#include <charconv>
#include <set>

#include "pc/dos/dos_file.h"
#include "pc/dos/file_bytes.h"

namespace pc {

namespace {

constexpr std::string_view kSeparator = "************************";
constexpr std::string_view kLineEnd = "\r\n";

struct KindWord {
  OutcomeKind kind;
  std::string_view word;
};
// These words are what the file holds: a record written with a word no longer listed here is
// skipped by ParseOutcomes.
constexpr std::array<KindWord, 5> kKindWords{{{OutcomeKind::kRestored, "RESTORED"},
                                              {OutcomeKind::kRetry, "RETRY"},
                                              {OutcomeKind::kFailed, "FAILED"},
                                              {OutcomeKind::kAside, "ASIDE"},
                                              {OutcomeKind::kTold, "TOLD"}}};

// A field on one line: a CR or LF in it would split the record.
std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

// The lines of the bytes, each ended by CR LF; a last line without its end is left out.
std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t end = bytes.find(kLineEnd); end != std::string_view::npos; end = bytes.find(kLineEnd, start)) {
    // The views point into bytes, which ParseOutcomes relies on to work out positions.
    lines.push_back(bytes.substr(start, end - start));
    start = end + kLineEnd.size();
  }
  return lines;
}

std::int64_t Number(std::string_view text) {
  std::int64_t value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "512" gives 512, while "", "12x" and a value too large for 64
  // bits give -1.
  return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

}  // namespace

std::string_view OutcomeWord(OutcomeKind kind) {
  for (const KindWord& entry : kKindWords) {
    if (entry.kind == kind) return entry.word;
  }
  return {};
}

bool OutcomeKindOf(std::string_view word, OutcomeKind& kind) {
  for (const KindWord& entry : kKindWords) {
    if (entry.word == word) {
      kind = entry.kind;
      return true;
    }
  }
  return false;
}

std::string OutcomeRecordText(const OutcomeRecord& record) {
  // An unknown size, -1, goes out as an empty line, which Number reads back as -1.
  const std::string size = record.size >= 0 ? std::to_string(record.size) : std::string();
  std::string text;
  for (std::string_view line : {OutcomeWord(record.kind), std::string_view(record.when),
                                std::string_view(record.request.Volume), std::string_view(record.request.FileName),
                                std::string_view(record.request.UserName), std::string_view(record.path),
                                std::string_view(size), std::string_view(record.forCaller),
                                std::string_view(record.forSysop), std::string_view(record.runBegan), kSeparator}) {
    text += OneLine(line);
    text += kLineEnd;
  }
  return text;
}

std::vector<OutcomeRecord> ParseOutcomes(std::string_view bytes, std::vector<std::size_t>* ends) {
  const std::vector<std::string_view> lines = Lines(bytes);
  if (ends) ends->clear();
  std::vector<OutcomeRecord> records;
  std::size_t at = 0;
  while (at < lines.size()) {
    OutcomeRecord record;
    // A line that begins no record (a torn or hand-made line) is stepped over, one at a time.
    if (!OutcomeKindOf(lines[at], record.kind) || at + kOutcomeRecordLines > lines.size() ||
        lines[at + kOutcomeRecordLines - 1] != kSeparator) {
      // After a record cut to 4 lines, the next one's separator is at index 14, not 10, so at
      // moves from 0 to 4 and that record is still read.
      ++at;
      continue;
    }
    record.when = lines[at + 1];
    record.request.Volume = Short(lines[at + 2]);
    record.request.FileName = Short(lines[at + 3]);
    record.request.UserName = Short(lines[at + 4]);
    record.path = lines[at + 5];
    record.size = Number(lines[at + 6]);
    record.forCaller = lines[at + 7];
    record.forSysop = lines[at + 8];
    record.runBegan = lines[at + 9];
    records.push_back(std::move(record));
    if (ends) {
      const std::string_view separator = lines[at + kOutcomeRecordLines - 1];
      // The separator is a view into bytes, so the pointer difference is its offset: with the
      // asterisks at offset 200, the end is 200 + 24 + 2 = 226.
      ends->push_back(static_cast<std::size_t>(separator.data() - bytes.data()) + separator.size() + kLineEnd.size());
    }
    at += kOutcomeRecordLines;
  }
  return records;
}

int ReadOutcomes(std::int64_t from, std::vector<OutcomeRecord>& records, std::vector<std::int64_t>* ends) {
  records.clear();
  if (ends) ends->clear();
  // The night runner and the doors of other machines write it: read as the file system holds it.
  std::string bytes;
  const int error = ReadBytesFrom(kOutcomeFile, from, bytes);
  if (error == dos::error::kFileNotFound) return dos::error::kNone;
  if (error != dos::error::kNone) return error;
  std::vector<std::size_t> endsInBytes;
  records = ParseOutcomes(bytes, ends ? &endsInBytes : nullptr);
  // Ends count from the first byte read, so with from at 1000 an end of 226 becomes 1226. When
  // ends is null the list stays empty and the pointer is not touched.
  for (const std::size_t end : endsInBytes) ends->push_back(from + static_cast<std::int64_t>(end));
  return dos::error::kNone;
}

std::int64_t OutcomeFileLength() {
  dos::File file;
  // Any failure to open gives 0, not just a missing file, so a caller cannot tell the two apart.
  if (file.OpenFresh(kOutcomeFile, dos::OpenMode::kRead) != dos::error::kNone) return 0;
  const std::int64_t size = file.FreshSize();
  return size > 0 ? size : 0;
}

OutcomeRecord ToldRecord(const OutcomeRecord& outcome) {
  // size, forCaller and forSysop keep their defaults; UntoldOutcomes compares the whole text, so
  // filling one in would make TOLD records already in the file stop matching.
  OutcomeRecord told;
  told.kind = OutcomeKind::kTold;
  told.when = outcome.when;
  told.request = outcome.request;
  told.path = std::string(OutcomeWord(outcome.kind));
  told.runBegan = outcome.runBegan;
  return told;
}

std::vector<OutcomeRecord> UntoldOutcomes(const std::vector<OutcomeRecord>& records, std::string_view caller) {
  // The caller's TOLD records as they stand, each naming one outcome, so that a long file is read once.
  std::set<std::string> told;
  for (const OutcomeRecord& record : records) {
    if (record.kind == OutcomeKind::kTold && record.request.UserName == caller) told.insert(OutcomeRecordText(record));
  }
  std::vector<OutcomeRecord> untold;
  for (const OutcomeRecord& outcome : records) {
    if (outcome.kind == OutcomeKind::kTold || outcome.request.UserName != caller) continue;
    // Two outcomes alike in kind, when, request and run give the same TOLD text, so one TOLD
    // record covers both.
    if (!told.contains(OutcomeRecordText(ToldRecord(outcome)))) untold.push_back(outcome);
  }
  return untold;
}

}  // namespace pc
