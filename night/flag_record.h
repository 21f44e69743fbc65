#pragma once
// One restore request as the door records it in "flagfile": four lines.
#include <string>

#include "platform/text/short_text.h"
#include "platform/dos/text_file.h"

namespace dusktrove {

struct FlagRecord {
  pc::ShortText Volume;    // the volume number, as written
  pc::ShortText FileName;  // 12 columns of the catalogue line, trailing spaces kept
  pc::ShortText UserName;  // the caller who asked for it
};

// The volume line that ends the requests of a queue.
inline constexpr char kEndOfRequests[] = "ERROR";

// The record's four lines as the door writes them (the separator line is the 24 asterisks), for a
// request that goes back into the queue.
std::string FlagRecordText(const FlagRecord& record);

// Reads the next record's four lines (the separator line is read and dropped); missing lines
// read as empty. Returns false when the file could not be read.
bool ReadFlagRecord(pc::TextReader& queue, FlagRecord& record);

}  // namespace dusktrove
