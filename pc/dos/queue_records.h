#pragma once
// The work file read by the shape of its records, so that a piece of a record (a torn append, a
// hand edit, an end-of-file mark in the middle) never puts the reading out of step: a record is
// three lines and the separator line of 24 asterisks after them. Where more than three lines come
// before a separator, the last three are the record and the lines before them are set aside; a
// separator with fewer than three lines before it is set aside with them. What follows the last
// separator is set aside too, unless it is only an ending: line ends, and end-of-file marks
// (Ctrl-Z) after which nothing but line ends and more marks come. The text ends at its first
// Ctrl-Z, as the text reader ends it: more than an ending after the mark sets the rest aside,
// from the start of the record the mark cuts. A record whose volume line is "ERROR" ends the
// requests; nothing after it is looked at. A piece of nothing but line ends is passed over.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/flag_record.h"

namespace pc {

// Bytes of the work file set aside for the sysop, and why.
struct SetAsidePiece {
  std::int64_t from = 0;  // its byte position in the work file
  std::string bytes;
  // The end-of-file mark's position, for a rest that a mark (with more after it) begins or cuts;
  // -1 for a piece that is out of step.
  std::int64_t endMarkAt = -1;
};

struct QueueRecords {
  std::vector<FlagRecord> records;    // the whole records, in file order
  std::vector<SetAsidePiece> pieces;  // what is set aside, in file order
  bool endedByRecord = false;         // an "ERROR" record ended the requests
};

// Reads the work file's bytes as records.
QueueRecords ReadQueueRecords(std::string_view bytes);

}  // namespace pc
