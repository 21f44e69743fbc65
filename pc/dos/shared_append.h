#pragma once
// One record appended whole to a file that several programs share: the doors' "flagfile", which
// the night runner also puts requests back into, and the night runner's "flagfile.bad". The record
// is written under an exclusive lock on the file, in one write to a file opened with O_APPEND at
// the end the file system holds (not a network client's cached size), and reaches the disk before
// the append counts as done; an append that fails part-way (a full disk) is cut back, so the file
// never holds part of a record.
//
// Once the record has reached the disk it is in the file, so the append counts as done even when
// the close then fails (a network file system's client may report a write-back error there): the
// close error goes to the system log. A failure before that is a refusal, the record cut back.
#include <cstdint>
#include <functional>
#include <string_view>

#include "pc/dos/text_file.h"

namespace pc {

// What an append does under the lock before the record goes, the writer at the file's end (a
// check of what the file ends with): 0 to go on, or the DOS error that refuses the record.
using BeforeRecord = std::function<int(TextWriter& writer)>;

// Appends the record to the file (created when missing), over an end marker (0x1A) in its last
// kEndMarkerReach bytes unless endMarker keeps it. Returns 0 or the DOS error
// (dos::DescribeError says why); on success endAfter, when given, is the file's end just after the
// record, as it stood under the lock.
int AppendWholeRecord(std::string_view dosName, std::string_view record,
                      EndMarker endMarker = EndMarker::kWrittenOver, const BeforeRecord& beforeRecord = nullptr,
                      std::int64_t* endAfter = nullptr);

}  // namespace pc
