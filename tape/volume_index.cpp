/*
 * SaveIndex groups the entries by key, packs them in key order into pages of equal size and writes
 * these after a checksummed header. LookUpInIndex can therefore find a key by binary search,
 * reading few pages, while LoadCurrentIndex reads them all and restores volume order. Both go
 * through PagedIndex, whose Open must succeed before Page is called and which refuses an index
 * whose stamp differs from the volume's. A damaged or outdated index is reported as no index, not
 * as a missing key.
 */
#include "tape/volume_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string_view>

#include "tape/whole_file.h"

namespace tape {

namespace {

constexpr char kMagic[] = "TAPE-INDEX 4\n";
// Without the terminating NUL, which is not written to the file: 13 bytes, making the fixed header
// 46.
constexpr std::size_t kMagicBytes = sizeof kMagic - 1;
// The header's fixed fields after the magic: page bytes, pages, keys, members, direct, stamp length.
constexpr std::size_t kFixedHeaderBytes = kMagicBytes + 4 + 8 + 8 + 8 + 1 + 4;
// A page's own fields: its CRC and its record count; a record's: key length and offset count.
constexpr std::size_t kPageFieldBytes = 8;
constexpr std::size_t kRecordFieldBytes = 8;
constexpr std::size_t kOffsetBytes = 8;
// Pages are this size unless a record needs more; a small index has smaller ones.
constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kSmallestPageBytes = 256;
// Larger than any page written; a header that says more is damaged.
constexpr std::uint64_t kLargestPageBytes = 1u << 30;
// The stamp's length is used to size a read before the header's CRC can be checked, so it needs a
// bound of its own.
constexpr std::size_t kLongestStamp = 1 << 16;

std::uint32_t Crc32(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Lowest byte first, whatever the machine's own order: 0x1234 in 4 bytes is 34 12 00 00. Bits
// beyond the given width are dropped.
void PutNumber(std::string* into, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) into->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The inverse of PutNumber. The caller makes sure that the bytes lie inside the text; going
// through unsigned char keeps a byte of 0x80 or more from being sign-extended over the higher
// bytes.
std::uint64_t GetNumber(std::string_view from, std::size_t at, std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(from[at + i])} << (8 * i);
  return value;
}

// A text kept on one line: backslash, CR and LF escaped; and back.
std::string EscapeLine(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string UnescapeLine(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    const char next = text[++i];
    plain += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return plain;
}

// 300 gives 512, 256 stays 256, and 0 gives 1.
std::size_t PowerOfTwoAtLeast(std::size_t bytes) {
  std::size_t power = 1;
  while (power < bytes) power *= 2;
  return power;
}

// The members of one key, as a page holds them.
struct KeyRecord {
  // A view of the entry's own key, so the entries must outlive the records.
  std::string_view key;
  std::vector<std::int64_t> offsets;  // in volume order
  std::size_t Bytes() const { return kRecordFieldBytes + key.size() + offsets.size() * kOffsetBytes; }
};

// Sorts pointers rather than copying entries, then starts a new record wherever the key changes.
// The result has distinct keys in ascending order, which the binary search in LookUpInIndex
// depends on.
std::vector<KeyRecord> RecordsByKey(const std::vector<IndexEntry>& entries) {
  std::vector<const IndexEntry*> sorted;
  sorted.reserve(entries.size());
  for (const IndexEntry& entry : entries) sorted.push_back(&entry);
  // Stable: the members of a key stay in volume order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const IndexEntry* a, const IndexEntry* b) { return a->key < b->key; });
  std::vector<KeyRecord> records;
  for (const IndexEntry* entry : sorted) {
    if (records.empty() || records.back().key != entry->key) records.push_back(KeyRecord{entry->key, {}});
    records.back().offsets.push_back(entry->headerOffset);
  }
  return records;
}

// One size serves every page, and it is large enough for the largest record, so a key is never
// split between pages. Records of 300 bytes in total need 308 with the page's fields and get pages
// of 512; a single record of 5000 bytes raises the size to 8192. With no records the result is
// 256.
std::size_t PageBytesFor(const std::vector<KeyRecord>& records) {
  std::size_t largest = 0, total = 0;
  for (const KeyRecord& record : records) {
    largest = std::max(largest, record.Bytes());
    total += record.Bytes();
  }
  const std::size_t usual = std::min(kPageBytes, PowerOfTwoAtLeast(total + kPageFieldBytes));
  return std::max({kSmallestPageBytes, usual, PowerOfTwoAtLeast(largest + kPageFieldBytes)});
}

// Writes the records into pages of the size, each page as full as the next record allows.
std::vector<std::string> Pages(const std::vector<KeyRecord>& records, std::size_t pageBytes) {
  std::vector<std::string> pages;
  std::string body;
  std::uint32_t count = 0;
  // Pads the page with zeros to its full size and puts the CRC in front, so that the checksum
  // covers the count, the records and the padding alike.
  const auto close = [&] {
    std::string page;
    PutNumber(&page, count, 4);
    page += body;
    page.resize(pageBytes - 4, '\0');
    std::string withCrc;
    PutNumber(&withCrc, Crc32(page), 4);
    pages.push_back(withCrc + page);
    body.clear();
    count = 0;
  };
  for (const KeyRecord& record : records) {
    // With pages of 256 bytes and a body of 200, a record of 60 would make 268, so the page is
    // closed first. The count test keeps an empty page from being written.
    if (count > 0 && kPageFieldBytes + body.size() + record.Bytes() > pageBytes) close();
    PutNumber(&body, record.key.size(), 4);
    PutNumber(&body, record.offsets.size(), 4);
    body += record.key;
    for (std::int64_t offset : record.offsets) PutNumber(&body, static_cast<std::uint64_t>(offset), kOffsetBytes);
    ++count;
  }
  // No entries means no pages at all, which LookUpInIndex handles separately.
  if (count > 0) close();
  return pages;
}

// The field order and widths must match the positions read in PagedIndex::Open. The CRC goes last
// because it covers everything before it, the stamp included.
std::string HeaderOf(const VolumeIndex& index, std::size_t pageBytes, std::size_t pages, std::size_t keys) {
  const std::string stamp = StampLine(index.stamp);
  std::string header = kMagic;
  PutNumber(&header, pageBytes, 4);
  PutNumber(&header, pages, 8);
  PutNumber(&header, keys, 8);
  PutNumber(&header, index.entries.size(), 8);
  PutNumber(&header, index.direct ? 1 : 0, 1);
  PutNumber(&header, stamp.size(), 4);
  header += stamp;
  PutNumber(&header, Crc32(header), 4);
  return header;
}

// A record read from a page.
struct RecordView {
  // Both views point into the page that was parsed and are good only as long as its bytes stay
  // unchanged.
  std::string_view key;
  std::uint32_t offsetCount = 0;
  std::string_view offsets;  // offsetCount numbers of kOffsetBytes
  std::int64_t Offset(std::size_t i) const {
    return static_cast<std::int64_t>(GetNumber(offsets, i * kOffsetBytes, kOffsetBytes));
  }
};

// The records of a page whose CRC has been checked; false when they do not fit it.
bool ParseRecords(std::string_view page, std::vector<RecordView>* records) {
  const std::uint64_t count = GetNumber(page, 4, 4);
  std::size_t at = kPageFieldBytes;
  for (std::uint64_t i = 0; i < count; ++i) {
    // The subtraction cannot wrap, since the checks below keep the position from passing the
    // page's end.
    if (page.size() - at < kRecordFieldBytes) return false;
    const std::uint64_t keyBytes = GetNumber(page, at, 4);
    const std::uint64_t offsetCount = GetNumber(page, at + 4, 4);
    at += kRecordFieldBytes;
    // The key's length is checked before it is subtracted, and the offset count is compared by
    // division, so that no stored number can overflow the arithmetic. Refusing a count of zero
    // lets callers ask for the last offset of any record.
    if (offsetCount == 0 || keyBytes > page.size() - at || offsetCount > (page.size() - at - keyBytes) / kOffsetBytes) {
      return false;
    }
    RecordView record;
    record.key = page.substr(at, keyBytes);
    record.offsetCount = static_cast<std::uint32_t>(offsetCount);
    record.offsets = page.substr(at + keyBytes, offsetCount * kOffsetBytes);
    at += keyBytes + offsetCount * kOffsetBytes;
    records->push_back(record);
  }
  // An empty page is refused, so callers may use the first record without a test.
  return count > 0;
}

bool ReadAt(int fd, std::string* into, std::size_t size, std::int64_t offset) {
  into->resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t count = ::pread(fd, into->data() + done, size - done, offset + static_cast<std::int64_t>(done));
    if (count < 0 && errno == EINTR) continue;
    // A count of zero is the end of the file: fewer bytes are there than were asked for.
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

// An index file of the paged form opened for searching, its header checked.
class PagedIndex {
 public:
  // Also closes the file after an Open that failed part way.
  ~PagedIndex() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Opens the volume's index; false when there is none, or it is not of the paged form, or its
  // header is damaged or names another volume.
  bool Open(int volume, const VolumeStamp& stamp);
  // Reads a page and checks it; false when it is damaged.
  bool Page(std::uint64_t number, std::vector<RecordView>* records);

  bool direct() const { return direct_; }
  std::uint64_t pages() const { return pages_; }
  std::uint64_t members() const { return members_; }

 private:
  int fd_ = -1;
  std::uint64_t pageBytes_ = 0, pages_ = 0, members_ = 0;
  bool direct_ = false;
  std::int64_t pagesStart_ = 0;
  // The bytes behind the views that Page hands out; the next call to Page overwrites them.
  std::string page_;
};

bool PagedIndex::Open(int volume, const VolumeStamp& stamp) {
  fd_ = ::open(IndexFileName(volume).c_str(), O_RDONLY | O_CLOEXEC);
  std::string header;
  if (fd_ < 0 || !ReadAt(fd_, &header, kFixedHeaderBytes, 0) || !header.starts_with(kMagic)) return false;
  // The positions follow HeaderOf: page size at 0 after the magic, page count at 4, members at 20,
  // the direct flag at 28 and the stamp's length at 29. The key count at 12 is not read.
  pageBytes_ = GetNumber(header, kMagicBytes, 4);
  pages_ = GetNumber(header, kMagicBytes + 4, 8);
  members_ = GetNumber(header, kMagicBytes + 20, 8);
  const std::uint64_t direct = GetNumber(header, kMagicBytes + 28, 1);
  const std::uint64_t stampBytes = GetNumber(header, kMagicBytes + 29, 4);
  std::string rest;
  if (stampBytes > kLongestStamp || !ReadAt(fd_, &rest, stampBytes + 4, kFixedHeaderBytes)) return false;
  const std::string_view stampText = std::string_view(rest).substr(0, stampBytes);
  if (GetNumber(rest, stampBytes, 4) != Crc32(header + std::string(stampText))) return false;
  VolumeStamp written;
  // A volume that was changed or replaced since the index was written has another stamp, and its
  // old offsets must not be used.
  if (!ParseStampLine(std::string(stampText), &written) || !(written == stamp)) return false;
  if (pageBytes_ < kSmallestPageBytes || pageBytes_ > kLargestPageBytes || direct > 1) return false;
  direct_ = direct == 1;
  pagesStart_ = static_cast<std::int64_t>(kFixedHeaderBytes + stampBytes + 4);
  // Cut short or run on: not the file that was written.
  struct stat info {};
  // Bounding the page count by division first keeps the multiplication below from overflowing.
  // With a stamp of 60 bytes the pages start at 46 + 60 + 4 = 110, so three pages of 512 need a
  // file of exactly 1646 bytes.
  if (::fstat(fd_, &info) != 0 || pages_ > static_cast<std::uint64_t>(info.st_size) / pageBytes_) return false;
  return static_cast<std::uint64_t>(info.st_size) == static_cast<std::uint64_t>(pagesStart_) + pages_ * pageBytes_;
}

bool PagedIndex::Page(std::uint64_t number, std::vector<RecordView>* records) {
  records->clear();
  if (number >= pages_ ||
      !ReadAt(fd_, &page_, pageBytes_, pagesStart_ + static_cast<std::int64_t>(number * pageBytes_))) {
    return false;
  }
  // Checked before parsing, over everything after the CRC itself.
  if (GetNumber(page_, 0, 4) != Crc32(std::string_view(page_).substr(4))) return false;
  return ParseRecords(page_, records);
}

}  // namespace

// Volume 7 gives "tapevol7.idx", a relative name, so the index is looked for in the current
// directory.
std::string IndexFileName(int volume) { return "tapevol" + std::to_string(volume) + ".idx"; }

bool StampVolume(const std::string& path, VolumeStamp* stamp) {
  struct stat info {};
  // stat follows symbolic links, so a link to a volume is stamped with the size, times and inode
  // of the file it leads to.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *stamp = VolumeStamp{path, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec,
                       info.st_ino, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
  return true;
}

// Nothing means that the index cannot be used; an answer with zero occurrences means that it is
// sound as far as it was read and does not hold the key.
std::optional<IndexAnswer> LookUpInIndex(int volume, const VolumeStamp& stamp, const std::string& key) {
  PagedIndex index;
  if (!index.Open(volume, stamp)) return std::nullopt;
  IndexAnswer answer{index.direct(), 0, 0};
  if (index.pages() == 0) return answer;
  // The last page whose first key is not after the key is the one that holds it, if any does.
  std::vector<RecordView> records;
  std::uint64_t low = 0, high = index.pages() - 1;
  while (low < high) {
    // Rounded up so that the range shrinks each time: with low 0 and high 1 the middle is 1,
    // whereas rounding down would give 0 and setting low to it would loop for ever. The middle is
    // thus at least 1, and high cannot wrap below zero.
    const std::uint64_t middle = low + (high - low + 1) / 2;
    if (!index.Page(middle, &records)) return std::nullopt;
    if (records.front().key <= key) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  // A key that sorts before every other ends at page 0 and is simply not found there.
  if (!index.Page(low, &records)) return std::nullopt;
  for (const RecordView& record : records) {
    if (record.key != key) continue;
    answer.occurrences = static_cast<int>(record.offsetCount);
    // Offsets are kept in volume order, so the last one belongs to the key's latest member.
    answer.lastHeaderOffset = record.Offset(record.offsetCount - 1);
  }
  return answer;
}

bool LoadCurrentIndex(int volume, const VolumeStamp& stamp, VolumeIndex* index) {
  PagedIndex paged;
  if (!paged.Open(volume, stamp)) return false;
  VolumeIndex loaded;
  loaded.stamp = stamp;
  loaded.direct = paged.direct();
  std::vector<RecordView> records;
  for (std::uint64_t page = 0; page < paged.pages(); ++page) {
    if (!paged.Page(page, &records)) return false;
    for (const RecordView& record : records) {
      for (std::size_t i = 0; i < record.offsetCount; ++i) {
        loaded.entries.push_back(IndexEntry{record.Offset(i), std::string(record.key)});
      }
    }
  }
  // Each page passed its own CRC, and this compares their total with the header's count.
  if (loaded.entries.size() != paged.members()) return false;
  // The pages give the entries in key order; sorting by offset brings back the order of the
  // members in the volume.
  std::stable_sort(loaded.entries.begin(), loaded.entries.end(),
                   [](const IndexEntry& a, const IndexEntry& b) { return a.headerOffset < b.headerOffset; });
  *index = std::move(loaded);
  return true;
}

std::string StampLine(const VolumeStamp& stamp) {
  std::ostringstream line;
  // The path comes last because it may contain spaces, and it is escaped so that the stamp stays
  // on one line.
  line << stamp.size << ' ' << stamp.modifiedSeconds << ' ' << stamp.modifiedNanoseconds << ' ' << stamp.inode << ' '
       << stamp.changedSeconds << ' ' << stamp.changedNanoseconds << ' ' << EscapeLine(stamp.path);
  return line.str();
}

bool ParseStampLine(const std::string& line, VolumeStamp* stamp) {
  std::istringstream fields(line);
  VolumeStamp read;
  // Exactly one space is taken after the last number, so a path that begins with spaces keeps
  // them.
  if (!(fields >> read.size >> read.modifiedSeconds >> read.modifiedNanoseconds >> read.inode >> read.changedSeconds >>
        read.changedNanoseconds) ||
      fields.get() != ' ') {
    return false;
  }
  std::string path;
  std::getline(fields, path);
  read.path = UnescapeLine(path);
  *stamp = std::move(read);
  return true;
}

bool SaveIndex(int volume, const VolumeIndex& index) {
  const std::vector<KeyRecord> records = RecordsByKey(index.entries);
  const std::size_t pageBytes = PageBytesFor(records);
  const std::vector<std::string> pages = Pages(records, pageBytes);
  // The header states how many pages follow, so they are all built in memory before anything is
  // written.
  const std::string header = HeaderOf(index, pageBytes, pages.size(), records.size());
  return ReplaceWholeFileWith(IndexFileName(volume), [&](int fd) {
    if (!WriteAllBytes(fd, header.data(), header.size())) return false;
    for (const std::string& page : pages) {
      if (!WriteAllBytes(fd, page.data(), page.size())) return false;
    }
    return true;
  });
}

}  // namespace tape
