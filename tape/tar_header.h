#pragma once
// The header of one member of an uncompressed tar volume, read straight from the file at the
// offset the index gives: ustar, pax extended headers (path, linkpath, size, mtime) and GNU long
// names. An indexed restore from such a volume needs nothing else, so it never loads libarchive;
// anything less plain (sparse files, multi-volume parts, global headers, a bad checksum) is left
// to libarchive.
#include <cstdint>
#include <optional>

#include "tape/member_header.h"

namespace tape {

struct TarMember {
  MemberHeader header;
  std::int64_t dataOffset = 0;  // where its data starts in the file
};

// The member whose headers start at the offset of the open file, or nothing when they are not
// plain headers this reader takes.
std::optional<TarMember> ReadPlainTarMember(int fd, std::int64_t offset);

}  // namespace tape
