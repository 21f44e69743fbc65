/*
 * Reads DOS text through a buffer and writes it straight to the file. On the reading side Fill
 * brings in chunks, position_ marks the first byte not yet taken, and Peek and Advance step over
 * single bytes, while ReadLine takes whole runs. A Ctrl-Z or an error is remembered in the reader,
 * so the calls that follow see the same end or failure until Open or, for the error, TakeError
 * resets it. The writer keeps no state beyond the file and its position, which OpenAppend sets.
 */
#include "platform/text_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/ascii.h"

namespace pc {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kNumberTokenMax = 32;
constexpr std::int64_t kAppendScanBytes = 128;

bool IsSpaceOrControl(int c) { return c >= 0 && c <= 32; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A sign and decimal digits, or $ and hexadecimal digits, and nothing else.
bool ParseNumber(std::string_view token, std::int32_t* value) {
  if (token.empty()) return false;
  if (token.front() == '$') {
    token.remove_prefix(1);
    if (token.empty()) return false;
    std::uint64_t result = 0;
    for (char c : token) {
      const int digit = HexValue(c);
      if (digit < 0) return false;
      result = result * 16 + static_cast<std::uint64_t>(digit);
      // Checked after each digit, so the 64-bit result cannot overflow however long the token is:
      // $FFFFFFFF passes, $100000000 stops at its ninth digit.
      if (result > std::numeric_limits<std::uint32_t>::max()) return false;  // beyond 32 bits
    }
    *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(result));  // the bit pattern, as $FFFFFFFF is -1
    return true;
  }
  bool negative = false;
  if (token.front() == '+' || token.front() == '-') {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  if (token.empty()) return false;
  std::int64_t result = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
    // The one extra lets 2147483648 through, the magnitude of the smallest negative number; the
    // range check after the sign is applied turns it away when it is positive.
    if (result > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return false;
  }
  if (negative) result = -result;
  if (result > std::numeric_limits<std::int32_t>::max() || result < std::numeric_limits<std::int32_t>::min()) {
    return false;
  }
  *value = static_cast<std::int32_t>(result);
  return true;
}

}  // namespace

// Only leading spaces are dropped: " 12" gives 12, while "12 " and an empty text are not ok.
std::int32_t ConvertWholeText(std::string_view text, bool* ok) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::int32_t value = 0;
  *ok = ParseNumber(text, &value);
  return *ok ? value : 0;
}

int TextReader::Open(std::string_view dosName) {
  buffer_.clear();
  position_ = 0;
  physicalEnd_ = false;
  ctrlZSeen_ = false;
  error_ = dos::error::kNone;
  return file_.Open(dosName, dos::OpenMode::kRead);
}

// Drops the bytes already taken, moves what is left to the front and reads a chunk behind it.
// Pointers into buffer_ do not survive this. True means at least one new byte; a read of 0 bytes
// marks the physical end, and the file is not read again.
bool TextReader::Fill() {
  if (physicalEnd_ || error_ != dos::error::kNone) return false;
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(position_));
  position_ = 0;
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kReadChunk);
  int readError = dos::error::kNone;
  const long count = file_.Read(buffer_.data() + old, kReadChunk, &readError);
  if (count < 0) {
    // Cuts off the room made for the chunk, which would otherwise be read as text.
    buffer_.resize(old);
    error_ = readError;
    return false;
  }
  buffer_.resize(old + static_cast<std::size_t>(count));
  if (count == 0) physicalEnd_ = true;
  return count > 0;
}

// The byte goes through unsigned char, so 0xFF comes back as 255 and not as the end mark -1. A
// Ctrl-Z is not stepped over; the flag keeps the end in force from then on.
int TextReader::Peek() {
  if (ctrlZSeen_) return -1;
  if (position_ >= buffer_.size() && !Fill()) return -1;
  const auto c = static_cast<unsigned char>(buffer_[position_]);
  if (c == ascii::kCtrlZ) {
    ctrlZSeen_ = true;
    return -1;
  }
  return c;
}

void TextReader::SkipLineEnd() {
  int c;
  while ((c = Peek()) >= 0 && c != ascii::kCarriageReturn) Advance();
  if (c == ascii::kCarriageReturn) {
    Advance();
    // The LF may be the first byte of the next chunk; Peek fetches it then.
    if (Peek() == ascii::kLineFeed) Advance();
  }
}

bool TextReader::ReadLine(ShortText& line) {
  if (error_ != dos::error::kNone) return false;
  if (!file_.IsOpen()) {
    error_ = dos::error::kFileNotOpen;
    return false;
  }
  line.clear();
  // Whole runs of the buffer up to the line end (or the end marker) at a time; a catalogue of a
  // million lines is read this way.
  while (!ctrlZSeen_ && (position_ < buffer_.size() || Fill())) {
    const char* run = buffer_.data() + position_;
    std::size_t length = buffer_.size() - position_;
    if (const void* cr = std::memchr(run, ascii::kCarriageReturn, length)) length = static_cast<const char*>(cr) - run;
    // Searches only the part before the CR, so the earlier of the two marks ends the run.
    if (const void* z = std::memchr(run, ascii::kCtrlZ, length)) length = static_cast<const char*>(z) - run;
    line.append(run, std::min(length, kShortTextMax - line.size()));
    position_ += length;
    // With the buffer used up, the line may go on in the next chunk, so the loop fills and
    // continues.
    if (position_ < buffer_.size()) break;  // stopped at CR or Ctrl-Z
  }
  SkipLineEnd();
  return error_ == dos::error::kNone;
}

bool TextReader::SkipLine() {
  ShortText ignored;
  return ReadLine(ignored);
}

bool TextReader::ReadNumber(std::int32_t& number) {
  if (error_ != dos::error::kNone) return false;
  if (!file_.IsOpen()) {
    error_ = dos::error::kFileNotOpen;
    return false;
  }
  int c;
  while ((c = Peek()) >= 0 && IsSpaceOrControl(c)) Advance();
  std::string token;
  while ((c = Peek()) >= 0 && !IsSpaceOrControl(c)) {
    if (token.size() < kNumberTokenMax) token += static_cast<char>(c);
    // Characters beyond kNumberTokenMax are still taken, so the reader ends up behind the whole
    // token.
    Advance();
  }
  if (error_ != dos::error::kNone) return false;
  // Space was skipped above, so an empty token means the end was reached.
  if (token.empty()) {
    number = 0;
  } else if (!ParseNumber(token, &number)) {
    error_ = dos::error::kInvalidNumericFormat;
    return false;
  }
  SkipLineEnd();
  return error_ == dos::error::kNone;
}

// Peek also gives -1 when a read fails, so a loop that ends here has to look at Failed to tell the
// two apart.
bool TextReader::Eof() { return Peek() < 0; }

int TextReader::Close() {
  const int result = file_.Close();
  // An earlier read error is kept over the close error, which the caller still gets as the result.
  if (error_ == dos::error::kNone) error_ = result;
  return result;
}

int TextReader::TakeError() {
  const int error = error_;
  error_ = dos::error::kNone;
  return error;
}

int TextWriter::OpenAppend(std::string_view dosName) {
  int result = file_.Open(dosName, dos::OpenMode::kReadWrite);
  if (result != dos::error::kNone) return result;
  const std::int64_t size = file_.Size();
  if (size < 0) return dos::error::kDiskRead;
  std::int64_t appendAt = size;
  // For 1000 bytes the scan starts at 872, and a Ctrl-Z at tail[28] sets appendAt to 900. A file
  // of up to 128 bytes is scanned from 0.
  const std::int64_t scanFrom = size > kAppendScanBytes ? size - kAppendScanBytes : 0;
  char tail[kAppendScanBytes];
  int readError = 0;
  if (file_.Seek(scanFrom) == dos::error::kNone) {
    const long count = file_.Read(tail, static_cast<std::size_t>(size - scanFrom), &readError);
    for (long i = 0; i < count; ++i) {
      if (static_cast<unsigned char>(tail[i]) == ascii::kCtrlZ) {
        appendAt = scanFrom + i;
        break;
      }
    }
  }
  // Cut before appending, since TextReader would stop at the old Ctrl-Z and miss the new text.
  if (appendAt < size && file_.Truncate(appendAt) != dos::error::kNone) return dos::error::kDiskWrite;
  return file_.Seek(appendAt);
}

int TextWriter::Create(std::string_view dosName) { return file_.Open(dosName, dos::OpenMode::kCreate); }

int TextWriter::Write(std::string_view text) { return file_.Write(text.data(), text.size()); }

int TextWriter::WriteWhole(std::string_view text) {
  const std::int64_t start = file_.Position();
  const int error = Write(text);
  // The caller gets the write's error even when the cut succeeds. The seek puts the next write
  // where this one began.
  if (error != dos::error::kNone && start >= 0 && file_.Truncate(start) == dos::error::kNone) file_.Seek(start);
  return error;
}

int TextWriter::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return Write(line);
}

int TextWriter::Close() { return file_.Close(); }

}  // namespace pc
