#pragma once
// One record appended whole to a file that several programs share: the doors' "flagfile", which
// the night runner also puts requests back into. The record is written under an exclusive lock on
// the file, in one write, and reaches the disk before the append counts as done; an append that
// fails part-way (a full disk) is cut back, so the file never holds part of a record.
#include <string_view>

namespace pc {

// Appends the record to the file (created when missing), over an end marker (0x1A) in its last
// 128 bytes. Returns 0 or the DOS error (dos::DescribeError says why).
int AppendWholeRecord(std::string_view dosName, std::string_view record);

}  // namespace pc
