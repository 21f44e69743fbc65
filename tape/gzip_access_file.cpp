#include "tape/gzip_access_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tape/whole_file.h"

namespace tape {

namespace {

constexpr char kHeading[] = "TAPE-GZIP-ACCESS 1";
// The file ends with "crc32 " and eight hexadecimal digits on a line of their own.
constexpr char kTrailerFormat[] = "crc32 %08lx\n";
constexpr std::size_t kTrailerBytes = 15;

std::string AccessFileName(int volume) { return "tapevol" + std::to_string(volume) + ".gzx"; }

unsigned long Crc32Of(const std::string& bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
  // zlib takes lengths as uInt, so a large file goes in pieces.
  constexpr std::size_t kPiece = 1 << 30;
  for (std::size_t done = 0; done < bytes.size(); done += kPiece) {
    crc = crc32(crc, data + done, static_cast<uInt>(std::min(kPiece, bytes.size() - done)));
  }
  return crc;
}

std::string Trailer(const std::string& body) {
  char text[kTrailerBytes + 1];
  std::snprintf(text, sizeof text, kTrailerFormat, Crc32Of(body));
  return text;
}

// Reads the file's body after checking its trailer; false when the file is missing or damaged.
bool ReadCheckedBody(const std::string& name, std::string* body) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream whole;
  whole << in.rdbuf();
  std::string bytes = whole.str();
  if (bytes.size() < kTrailerBytes) return false;
  const std::string trailer = bytes.substr(bytes.size() - kTrailerBytes);
  bytes.resize(bytes.size() - kTrailerBytes);
  if (trailer != Trailer(bytes)) return false;
  *body = std::move(bytes);
  return true;
}

// Reads the body's parts in order.
class BodyCursor {
 public:
  explicit BodyCursor(const std::string& body) : body_(body) {}

  bool Line(std::string* line) {
    const std::size_t end = body_.find('\n', at_);
    if (end == std::string::npos) return false;
    *line = body_.substr(at_, end - at_);
    at_ = end + 1;
    return true;
  }
  bool Bytes(std::size_t count, std::vector<unsigned char>* bytes) {
    if (body_.size() - at_ < count) return false;
    bytes->assign(body_.begin() + static_cast<std::ptrdiff_t>(at_),
                  body_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
    at_ += count;
    return true;
  }
  bool AtEnd() const { return at_ == body_.size(); }

 private:
  const std::string& body_;
  std::size_t at_ = 0;
};

// Reads one point: its line "uncompressed-offset compressed-bit window-bytes", then the window.
bool ReadPoint(BodyCursor& cursor, AccessPoint* point) {
  std::string line;
  if (!cursor.Line(&line)) return false;
  std::istringstream fields(line);
  std::size_t windowBytes = 0;
  if (!(fields >> point->uncompressedOffset >> point->compressedBit >> windowBytes) || !fields.eof()) return false;
  if (point->uncompressedOffset < 0 || point->compressedBit < 0 || windowBytes > kDeflateWindowBytes) return false;
  return cursor.Bytes(windowBytes, &point->window);
}

}  // namespace

bool SaveAccessPoints(int volume, const VolumeStamp& stamp, const std::vector<AccessPoint>& points) {
  const std::string name = AccessFileName(volume);
  if (points.empty()) {
    std::remove(name.c_str());
    return true;
  }
  std::string body = std::string(kHeading) + '\n' + StampLine(stamp) + '\n' + std::to_string(points.size()) + '\n';
  for (const AccessPoint& point : points) {
    body += std::to_string(point.uncompressedOffset) + ' ' + std::to_string(point.compressedBit) + ' ' +
            std::to_string(point.window.size()) + '\n';
    body.append(point.window.begin(), point.window.end());
  }
  body += Trailer(body);
  return ReplaceWholeFile(name, body);
}

bool LoadCurrentAccessPoints(int volume, const VolumeStamp& stamp, std::vector<AccessPoint>* points) {
  std::string body;
  if (!ReadCheckedBody(AccessFileName(volume), &body)) return false;
  BodyCursor cursor(body);
  std::string heading, stampLine, countLine;
  VolumeStamp written;
  if (!cursor.Line(&heading) || heading != kHeading || !cursor.Line(&stampLine) ||
      !ParseStampLine(stampLine, &written) || !(written == stamp) || !cursor.Line(&countLine)) {
    return false;
  }
  std::size_t count = 0;
  try {
    count = std::stoul(countLine);
  } catch (const std::exception&) {
    return false;
  }
  std::vector<AccessPoint> loaded;
  for (std::size_t i = 0; i < count; ++i) {
    AccessPoint point;
    if (!ReadPoint(cursor, &point)) return false;
    if (!loaded.empty() && point.uncompressedOffset <= loaded.back().uncompressedOffset) return false;
    loaded.push_back(std::move(point));
  }
  if (!cursor.AtEnd()) return false;
  *points = std::move(loaded);
  return true;
}

}  // namespace tape
