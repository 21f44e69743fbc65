#pragma once
// The walk of an uncompressed tar volume file without libarchive: its headers read straight from
// the file one after another and the members' data passed over by position, as a restore without
// the index needs. The reads grow while the headers lie close together (many small members) and
// drop back to a few blocks where a member's data is jumped over, so that neither the data of
// large members nor a read per small member is paid for.
//
// Only a volume plain from start to end is taken: every header one ReadPlainTarMember reads,
// names in ASCII, the data of each member whole, the end at a zero block or at the end of the
// file. For anything else the answer is nothing, and the caller walks the volume with libarchive,
// which tells what is wrong and where.
#include <optional>
#include <string>
#include <vector>

#include "tape/tar_header.h"

namespace tape {

// The members whose names have the match key, in volume order; nothing when the volume is not a
// regular file that is a plain tar throughout.
std::optional<std::vector<TarMember>> FindInPlainTar(const std::string& path, const std::string& key);

}  // namespace tape
