#include "tape/tar_header.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace tape {

namespace {

constexpr std::size_t kBlockBytes = 512;
// A pax record or GNU long name longer than this is not a plain header.
constexpr std::int64_t kMostExtendedBytes = 1 << 20;
// Extended headers before the member's own (a pax header and GNU long name and link, say).
constexpr int kMostExtendedHeaders = 4;

// Where the fields of a header block are.
namespace field {
constexpr std::size_t kName = 0, kNameBytes = 100;
constexpr std::size_t kMode = 100, kModeBytes = 8;
constexpr std::size_t kSize = 124, kSizeBytes = 12;
constexpr std::size_t kMtime = 136, kMtimeBytes = 12;
constexpr std::size_t kChecksum = 148, kChecksumBytes = 8;
constexpr std::size_t kType = 156;
constexpr std::size_t kLink = 157, kLinkBytes = 100;
constexpr std::size_t kMagic = 257;
constexpr std::size_t kPrefix = 345, kPrefixBytes = 155;
}  // namespace field

using Block = unsigned char[kBlockBytes];

// What the extended headers before a member's own header say.
struct Extended {
  std::optional<std::string> path;
  std::optional<std::string> linkPath;
  std::optional<std::int64_t> size;
  std::optional<timespec> modified;
};

bool ReadExactly(int fd, void* into, std::size_t size, std::int64_t offset) {
  auto* bytes = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t count = ::pread(fd, bytes, size, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    size -= static_cast<std::size_t>(count);
    offset += count;
  }
  return true;
}

// A text field, up to its first NUL.
std::string Text(const Block& block, std::size_t at, std::size_t bytes) {
  const char* start = reinterpret_cast<const char*>(block) + at;
  return std::string(start, strnlen(start, bytes));
}

// A number field: octal digits (after spaces, up to a space or NUL), or base 256 when the first
// byte's top bit is set, as GNU tar writes large sizes. Nothing when it is neither.
std::optional<std::int64_t> Number(const Block& block, std::size_t at, std::size_t bytes) {
  const unsigned char* digits = block + at;
  if ((digits[0] & 0x80) != 0) {
    if ((digits[0] & 0x40) != 0) return std::nullopt;  // negative
    std::uint64_t value = digits[0] & 0x3F;
    for (std::size_t i = 1; i < bytes; ++i) {
      if (value > (UINT64_MAX >> 9)) return std::nullopt;
      value = (value << 8) | digits[i];
    }
    return static_cast<std::int64_t>(value);
  }
  std::size_t i = 0;
  while (i < bytes && digits[i] == ' ') ++i;
  std::int64_t value = 0;
  std::size_t count = 0;
  for (; i < bytes && digits[i] >= '0' && digits[i] <= '7'; ++i, ++count) value = value * 8 + (digits[i] - '0');
  if (count == 0 || (i < bytes && digits[i] != ' ' && digits[i] != '\0')) return std::nullopt;
  return value;
}

// The sum of the block's bytes with the checksum field counted as spaces, each byte taken as
// the type given. Summed whole and then corrected for the field, so that the loop has no branch
// and runs a vector at a time; 512 bytes fit 32 bits, which keep the vectors wide.
template <typename Byte>
std::int32_t HeaderSum(const Block& block) {
  std::int32_t sum = 0;
  for (std::size_t i = 0; i < kBlockBytes; ++i) sum += static_cast<Byte>(block[i]);
  for (std::size_t i = field::kChecksum; i < field::kChecksum + field::kChecksumBytes; ++i) {
    sum += ' ' - static_cast<Byte>(block[i]);
  }
  return sum;
}

// True when the checksum field matches the block (summed as unsigned bytes, as POSIX has it,
// or as signed ones, as some old tars did).
bool ChecksumMatches(const Block& block) {
  const std::optional<std::int64_t> stored = Number(block, field::kChecksum, field::kChecksumBytes);
  if (!stored) return false;
  return *stored == HeaderSum<unsigned char>(block) || *stored == HeaderSum<signed char>(block);
}

// A pax time "seconds[.fraction]", non-negative.
std::optional<timespec> PaxTime(std::string_view text) {
  timespec time{};
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) time.tv_sec = time.tv_sec * 10 + (text[i] - '0');
  if (i == 0 || i > 18) return std::nullopt;
  if (i == text.size()) return time;
  if (text[i] != '.') return std::nullopt;
  long scale = 100000000;
  for (++i; i < text.size(); ++i, scale /= 10) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    time.tv_nsec += (text[i] - '0') * scale;
  }
  return time;
}

// Reads pax records "length key=value\n" into what they say; false for a record this reader does
// not take (a sparse file's) or a malformed one.
bool ReadPaxRecords(std::string_view records, Extended* extended) {
  while (!records.empty()) {
    std::size_t length = 0, i = 0;
    for (; i < records.size() && records[i] >= '0' && records[i] <= '9' && i < 9; ++i) {
      length = length * 10 + static_cast<std::size_t>(records[i] - '0');
    }
    if (i == 0 || i >= records.size() || records[i] != ' ' || length <= i + 1 || length > records.size() ||
        records[length - 1] != '\n') {
      return false;
    }
    const std::string_view record = records.substr(i + 1, length - i - 2);
    records.remove_prefix(length);
    const std::size_t equals = record.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = record.substr(0, equals), value = record.substr(equals + 1);
    if (key == "path") {
      extended->path = std::string(value);
    } else if (key == "linkpath") {
      extended->linkPath = std::string(value);
    } else if (key == "size") {
      if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
      }
      extended->size = std::stoll(std::string(value));
    } else if (key == "mtime") {
      extended->modified = PaxTime(value);
      if (!extended->modified) return false;
    } else if (key.starts_with("GNU.sparse") || key.starts_with("SCHILY.realsize")) {
      return false;
    }
  }
  return true;
}

std::optional<MemberType> TypeOf(char flag, const std::string& name) {
  switch (flag) {
    case '\0':
    case '0':
    case '7': return name.ends_with('/') ? MemberType::kDirectory : MemberType::kRegular;
    case '1': return MemberType::kHardLink;
    case '2': return MemberType::kSymlink;
    case '3':
    case '4': return MemberType::kDevice;
    case '5': return MemberType::kDirectory;
    case '6': return MemberType::kFifo;
    default: return std::nullopt;  // sparse, multi-volume, labels, vendor types: libarchive's
  }
}

std::int64_t Padded(std::int64_t bytes) {
  return (bytes + static_cast<std::int64_t>(kBlockBytes) - 1) / kBlockBytes * kBlockBytes;
}

// The member's own header, with what the extended headers said put over its fields.
std::optional<TarMember> MemberOf(const Block& block, const Extended& extended, std::int64_t dataOffset) {
  const std::string magic = Text(block, field::kMagic, 6);
  const bool ustar = std::memcmp(block + field::kMagic, "ustar\0", 6) == 0;
  const bool gnu = std::memcmp(block + field::kMagic, "ustar  \0", 8) == 0;
  if (!ustar && !gnu && !magic.empty()) return std::nullopt;
  std::string name = Text(block, field::kName, field::kNameBytes);
  const std::string prefix = ustar ? Text(block, field::kPrefix, field::kPrefixBytes) : std::string();
  if (!prefix.empty()) name = prefix + "/" + name;
  if (extended.path) name = *extended.path;
  const std::optional<MemberType> type = TypeOf(static_cast<char>(block[field::kType]), name);
  const std::optional<std::int64_t> mode = Number(block, field::kMode, field::kModeBytes);
  std::optional<std::int64_t> size = Number(block, field::kSize, field::kSizeBytes);
  const std::optional<std::int64_t> mtime = Number(block, field::kMtime, field::kMtimeBytes);
  if (!type || !mode || !size || !mtime || name.empty()) return std::nullopt;
  if (extended.size) size = extended.size;
  TarMember member;
  MemberHeader& header = member.header;
  header.pathname = std::move(name);
  header.type = *type;
  header.linkTarget = extended.linkPath ? *extended.linkPath : Text(block, field::kLink, field::kLinkBytes);
  // Links and the like carry no data, whatever their size field says (a hard link's may hold
  // the size of the file it links to).
  header.size = header.type == MemberType::kRegular ? *size : 0;
  header.permissions = static_cast<mode_t>(*mode & 07777);
  header.modified = extended.modified ? *extended.modified : timespec{static_cast<time_t>(*mtime), 0};
  member.dataOffset = dataOffset;
  member.storedBytes = *size;
  return member;
}

}  // namespace

std::optional<TarMember> ReadPlainTarMember(int fd, std::int64_t offset) {
  return ReadPlainTarMember([fd](void* into, std::size_t size, std::int64_t at) { return ReadExactly(fd, into, size, at); },
                            offset);
}

std::int64_t EndOfTarData(std::int64_t dataOffset, std::int64_t storedBytes) {
  return dataOffset + Padded(storedBytes);
}

std::optional<TarMember> ReadPlainTarMember(const ExactReader& read, std::int64_t offset) {
  Extended extended;
  for (int headers = 0; headers <= kMostExtendedHeaders; ++headers) {
    Block block;
    if (offset < 0 || !read(block, kBlockBytes, offset) || !ChecksumMatches(block)) return std::nullopt;
    offset += static_cast<std::int64_t>(kBlockBytes);
    const char flag = static_cast<char>(block[field::kType]);
    if (flag != 'x' && flag != 'L' && flag != 'K') {
      return MemberOf(block, extended, offset);
    }
    const std::optional<std::int64_t> size = Number(block, field::kSize, field::kSizeBytes);
    if (!size || *size <= 0 || *size > kMostExtendedBytes) return std::nullopt;
    std::string data(static_cast<std::size_t>(*size), '\0');
    if (!read(data.data(), data.size(), offset)) return std::nullopt;
    offset += Padded(*size);
    if (flag == 'x') {
      if (!ReadPaxRecords(data, &extended)) return std::nullopt;
    } else {
      // A GNU long name or link: the text, up to its NUL. A pax path given already wins.
      std::string text(data.c_str());
      std::optional<std::string>& into = flag == 'L' ? extended.path : extended.linkPath;
      if (!into) into = std::move(text);
    }
  }
  return std::nullopt;
}

}  // namespace tape
