#include "tape/gzip_access_file.h"

#include <zlib.h>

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

std::string TableEnd(const std::string& table) {
  char text[32];
  std::snprintf(text, sizeof text, kTableEndFormat, Crc32Of(table.data(), table.size()));
  return text;
}

// Reads a row "uncompressed-offset compressed-bit window-bytes window-crc".
bool ParseRow(const std::string& line, TableRow* row) {
  std::istringstream fields(line);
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
    if (!table->rows.empty() && row.point.uncompressedOffset <= table->rows.back().point.uncompressedOffset) {
      return false;
    }
    text += line + '\n';
    row.windowAt = windowAt;
    windowAt += static_cast<std::int64_t>(row.windowBytes);
    table->rows.push_back(std::move(row));
  }
  if (!std::getline(in, line) || line != TableEnd(text)) return false;
  table->windowsStart = in.tellg();
  in.seekg(0, std::ios::end);
  table->fileBytes = in.tellg();
  return table->fileBytes == table->windowsStart + windowAt;
}

bool LoadTable(std::ifstream& in, int volume, const VolumeStamp& stamp, AccessTable* table) {
  in.open(AccessFileName(volume), std::ios::binary);
  return in && ReadTable(in, stamp, table);
}

}  // namespace

bool SaveAccessPoints(int volume, const VolumeStamp& stamp, const std::vector<AccessPoint>& points) {
  const std::string name = AccessFileName(volume);
  if (points.empty()) {
    std::remove(name.c_str());
    return true;
  }
  std::string table = std::string(kHeading) + '\n' + StampLine(stamp) + '\n' + std::to_string(points.size()) + '\n';
  std::string windows;
  for (const AccessPoint& point : points) {
    table += std::to_string(point.uncompressedOffset) + ' ' + std::to_string(point.compressedBit) + ' ' +
             std::to_string(point.window.size()) + ' ' +
             std::to_string(Crc32Of(point.window.data(), point.window.size())) + '\n';
    windows.append(point.window.begin(), point.window.end());
  }
  table += TableEnd(table) + '\n';
  return ReplaceWholeFile(name, table + windows);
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
    if (row.point.uncompressedOffset > offset) break;
    chosen = &row;
  }
  if (chosen == nullptr) return false;
  AccessPoint loaded = chosen->point;
  loaded.window.resize(chosen->windowBytes);
  in.clear();
  in.seekg(table.windowsStart + chosen->windowAt);
  in.read(reinterpret_cast<char*>(loaded.window.data()), static_cast<std::streamsize>(loaded.window.size()));
  if (!in || Crc32Of(loaded.window.data(), loaded.window.size()) != chosen->windowCrc) return false;
  *point = std::move(loaded);
  return true;
}

}  // namespace tape
