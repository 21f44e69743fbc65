/*
 * Writes and reads one file per volume: a text table of points, closed by its own CRC line, then
 * the raw windows end to end. The writer takes points through Add, or drops them through Clear,
 * and Save joins the rows in memory with the windows in the temporary file. Both loaders go
 * through ReadTable, which accepts the table only for a matching stamp. Rows and windows must stay
 * in the same order, since a window's place is not stored but summed from the sizes before it.
 */
#include "tape/gzip_access_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tape/whole_file.h"

namespace tape {

namespace {

constexpr char kHeading[] = "TAPE-GZIP-ACCESS 2";
// The table ends with a line "crc32 " and eight hexadecimal digits.
constexpr char kTableEndFormat[] = "crc32 %08lx";

// A point's line of the table, with where its window lies after the table.
struct TableRow {
  AccessPoint point;  // without its window
  std::size_t windowBytes = 0;
  unsigned long windowCrc = 0;
  std::int64_t windowAt = 0;  // from the end of the table
};

struct AccessTable {
  std::vector<TableRow> rows;
  std::int64_t windowsStart = 0;  // where the windows begin in the file
  std::int64_t fileBytes = 0;     // how long the file must be
};

std::string AccessFileName(int volume) { return "tapevol" + std::to_string(volume) + ".gzx"; }

unsigned long Crc32Of(const void* bytes, std::size_t size) {
  return crc32(crc32(0L, Z_NULL, 0), static_cast<const Bytef*>(bytes), static_cast<uInt>(size));
}

// The CRC covers every byte before the closing line, newlines included. Save and ReadTable both
// use this, so they agree on the exact text.
std::string TableEnd(const std::string& table) {
  char text[32];
  std::snprintf(text, sizeof text, kTableEndFormat, Crc32Of(table.data(), table.size()));
  return text;
}

// Reads a row "uncompressed-offset compressed-bit window-bytes window-crc".
bool ParseRow(const std::string& line, TableRow* row) {
  std::istringstream fields(line);
  // The last number must end the line: even a trailing space leaves eof unset and the row is
  // refused. A first point right after a 10-byte gzip header is "0 80 0 0".
  if (!(fields >> row->point.uncompressedOffset >> row->point.compressedBit >> row->windowBytes >> row->windowCrc) ||
      !fields.eof()) {
    return false;
  }
  return row->point.uncompressedOffset >= 0 && row->point.compressedBit >= 0 &&
         row->windowBytes <= kDeflateWindowBytes;
}

// Reads the table and checks it: its CRC, the stamp, the order of the points and the file's length.
bool ReadTable(std::ifstream& in, const VolumeStamp& stamp, AccessTable* table) {
  std::string heading, stampLine, countLine, line;
  VolumeStamp written;
  if (!std::getline(in, heading) || heading != kHeading || !std::getline(in, stampLine) ||
      !ParseStampLine(stampLine, &written) || !(written == stamp) || !std::getline(in, countLine)) {
    return false;
  }
  // getline strips the newlines, so they are put back to rebuild the bytes the CRC was taken over.
  std::string text = heading + '\n' + stampLine + '\n' + countLine + '\n';
  std::size_t count = 0;
  try {
    count = std::stoul(countLine);
  } catch (const std::exception&) {
    return false;
  }
  std::int64_t windowAt = 0;
  for (std::size_t i = 0; i < count; ++i) {
    TableRow row;
    if (!std::getline(in, line) || !ParseRow(line, &row)) return false;
    // Offsets must strictly increase, because LoadAccessPointBefore stops at the first row past
    // its target.
    if (!table->rows.empty() && row.point.uncompressedOffset <= table->rows.back().point.uncompressedOffset) {
      return false;
    }
    text += line + '\n';
    // Windows of 0, 32768 and 32768 bytes begin at 0, 0 and 32768.
    row.windowAt = windowAt;
    windowAt += static_cast<std::int64_t>(row.windowBytes);
    table->rows.push_back(std::move(row));
  }
  if (!std::getline(in, line) || line != TableEnd(text)) return false;
  table->windowsStart = in.tellg();
  in.seekg(0, std::ios::end);
  table->fileBytes = in.tellg();
  // A missing or extra byte after the table refuses the whole file, before any window is read.
  return table->fileBytes == table->windowsStart + windowAt;
}

// The table's line for a point: "uncompressed-offset compressed-bit window-bytes window-crc".
std::string RowOf(const AccessPoint& point) {
  return std::to_string(point.uncompressedOffset) + ' ' + std::to_string(point.compressedBit) + ' ' +
         std::to_string(point.window.size()) + ' ' + std::to_string(Crc32Of(point.window.data(), point.window.size())) +
         '\n';
}

// A temporary file beside the volume's own, unlinked at once so that nothing is left of it, or -1.
int OpenUnlinkedTemporary(int volume) {
  const std::string pattern = "." + AccessFileName(volume) + "-windows-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.data());
  return fd;
}

// The stream belongs to the caller and stays open, so that a window can be read after the table.
bool LoadTable(std::ifstream& in, int volume, const VolumeStamp& stamp, AccessTable* table) {
  in.open(AccessFileName(volume), std::ios::binary);
  return in && ReadTable(in, stamp, table);
}

}  // namespace

AccessPointWriter::AccessPointWriter(int volume) : volume_(volume) {}

AccessPointWriter::~AccessPointWriter() {
  if (windowsFd_ >= 0) ::close(windowsFd_);
}

// The row is added only once its window is written in full. A failure is remembered, and Save then
// refuses even if Clear was called in between.
bool AccessPointWriter::Add(const AccessPoint& point) {
  if (windowsFd_ < 0) windowsFd_ = OpenUnlinkedTemporary(volume_);
  if (windowsFd_ < 0 || !WriteAllBytes(windowsFd_, point.window.data(), point.window.size())) {
    failed_ = true;
    return false;
  }
  windowBytes_ += static_cast<std::int64_t>(point.window.size());
  rows_ += RowOf(point);
  ++pointCount_;
  return true;
}

void AccessPointWriter::Clear() {
  windowBytes_ = 0;
  pointCount_ = 0;
  rows_.clear();
  // Truncating does not move the file position; without the seek the next window would land after
  // a gap, while CopyWindowsTo reads from 0.
  if (windowsFd_ >= 0 && (::ftruncate(windowsFd_, 0) != 0 || ::lseek(windowsFd_, 0, SEEK_SET) != 0)) failed_ = true;
}

// Copies the windows taken, in the order taken, to the end of the file being written.
bool AccessPointWriter::CopyWindowsTo(int fd) const {
  std::vector<unsigned char> buffer(kDeflateWindowBytes);
  for (std::int64_t copied = 0; copied < windowBytes_;) {
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(windowBytes_ - copied, static_cast<std::int64_t>(buffer.size())));
    const ssize_t count = ::pread(windowsFd_, buffer.data(), wanted, copied);
    if (count < 0 && errno == EINTR) continue;
    // End of file here means fewer bytes than windowBytes_ counted, so it is a failure too.
    if (count <= 0 || !WriteAllBytes(fd, buffer.data(), static_cast<std::size_t>(count))) return false;
    copied += count;
  }
  return true;
}

bool AccessPointWriter::Save(const VolumeStamp& stamp) {
  if (failed_) return false;
  const std::string name = AccessFileName(volume_);
  // An older file must not outlive a run that found no points.
  if (pointCount_ == 0) {
    std::remove(name.c_str());
    return true;
  }
  std::string table = std::string(kHeading) + '\n' + StampLine(stamp) + '\n' + std::to_string(pointCount_) + '\n' + rows_;
  // The CRC is computed before the closing line is appended, so it does not cover itself.
  table += TableEnd(table) + '\n';
  return ReplaceWholeFileWith(
      name, [&](int fd) { return WriteAllBytes(fd, table.data(), table.size()) && CopyWindowsTo(fd); });
}

bool LoadCurrentAccessTable(int volume, const VolumeStamp& stamp, std::vector<AccessPoint>* points) {
  std::ifstream in;
  AccessTable table;
  if (!LoadTable(in, volume, stamp, &table)) return false;
  points->clear();
  for (const TableRow& row : table.rows) points->push_back(row.point);
  return true;
}

bool LoadAccessPointBefore(int volume, const VolumeStamp& stamp, std::int64_t offset, AccessPoint* point) {
  std::ifstream in;
  AccessTable table;
  if (!LoadTable(in, volume, stamp, &table)) return false;
  const TableRow* chosen = nullptr;
  for (const TableRow& row : table.rows) {
    // With points at 0, 8388608 and 16777216, offset 10000000 chooses 8388608.
    if (row.point.uncompressedOffset > offset) break;
    chosen = &row;
  }
  if (chosen == nullptr) return false;
  AccessPoint loaded = chosen->point;
  loaded.window.resize(chosen->windowBytes);
  in.clear();
  in.seekg(table.windowsStart + chosen->windowAt);
  in.read(reinterpret_cast<char*>(loaded.window.data()), static_cast<std::streamsize>(loaded.window.size()));
  // The table's CRC covers this window's CRC but not its bytes, so they are checked here. The
  // caller's point is changed only on success.
  if (!in || Crc32Of(loaded.window.data(), loaded.window.size()) != chosen->windowCrc) return false;
  *point = std::move(loaded);
  return true;
}

}  // namespace tape
