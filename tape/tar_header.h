#pragma once
// The header of one member of an uncompressed tar volume, read straight from the file at the
// offset the index gives: ustar, pax extended headers (path, linkpath, size, mtime) and GNU long
// names. An indexed restore from such a volume needs nothing else, so it never loads libarchive;
// anything less plain (sparse files, multi-volume parts, global headers, a bad checksum) is left
// to libarchive.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "tape/member_header.h"

namespace tape {

struct TarMember {
  MemberHeader header;
  std::int64_t dataOffset = 0;  // where its data starts in the file
  std::int64_t storedBytes = 0;  // how much data follows its headers in the file (before padding)
};

// Reads exactly the bytes asked for at the offset; false when they are not all there.
using ExactReader = std::function<bool(void* into, std::size_t size, std::int64_t offset)>;

// The member whose headers start at the offset of the open file, or nothing when they are not
// plain headers this reader takes.
std::optional<TarMember> ReadPlainTarMember(int fd, std::int64_t offset);
std::optional<TarMember> ReadPlainTarMember(const ExactReader& read, std::int64_t offset);

// Where the next header is after a member whose data of the given size starts at the offset.
std::int64_t EndOfTarData(std::int64_t dataOffset, std::int64_t storedBytes);

}  // namespace tape
