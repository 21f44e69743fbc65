#pragma once
// One record appended whole to a file that several programs share: the doors' "flagfile", which
// the night runner also puts requests back into, and the night runner's "flagfile.bad". The record
// is written under an exclusive lock on the file, in one write to a file opened with O_APPEND at
// the end the file system holds (not a network client's cached size), and reaches the disk before
// the append counts as done; an append that fails part-way (a full disk) is cut back, so the file
// never holds part of a record.
#include <string_view>

#include "pc/dos/text_file.h"

namespace pc {

// Appends the record to the file (created when missing), over an end marker (0x1A) in its last
// kEndMarkerReach bytes unless endMarker keeps it. Returns 0 or the DOS error
// (dos::DescribeError says why).
int AppendWholeRecord(std::string_view dosName, std::string_view record,
                      EndMarker endMarker = EndMarker::kWrittenOver);

}  // namespace pc
