#pragma once
// One restore request in "flagfile", the queue that doors append to and the night runner carries
// out (and puts failed requests back into): four lines, each ended by CR LF, the last of them the
// separator of 24 asterisks.
#include <string>

#include "pc/dos/text_file.h"
#include "pc/text/short_text.h"

namespace pc {

// The queue's file name, in the door's working directory.
inline constexpr char kFlagFile[] = "flagfile";

// The volume line of the record that ends the requests of a queue: what follows it is not read
// as requests.
inline constexpr char kEndOfRequests[] = "ERROR";

// The lines of one record, the separator with them.
inline constexpr int kFlagRecordLines = 4;

struct FlagRecord {
  ShortText Volume;    // "1" to "20", as written
  ShortText FileName;  // the first 12 characters of the catalogue line, in capitals, trailing spaces kept
  ShortText UserName;  // the caller who asked for it, as it is
};

// The record's four lines as they stand in the file.
std::string FlagRecordText(const FlagRecord& record);

// Reads the next record's four lines (the separator line is read and dropped); missing lines
// read as empty. Returns false when the file could not be read.
bool ReadFlagRecord(TextReader& queue, FlagRecord& record);

}  // namespace pc
