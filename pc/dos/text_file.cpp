#include "pc/dos/text_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "pc/text/ascii.h"
#include "pc/text/line_start_search.h"

namespace pc {

namespace {

constexpr std::size_t kReadChunk = 256 * 1024;
// Room for a chunk behind the few bytes a search keeps from the last one (the start of a line it
// has yet to compare), so that every read is a whole chunk.
constexpr std::size_t kBufferBytes = kReadChunk + kShortTextMax;
constexpr std::size_t kNumberTokenMax = 32;
// The line ends and the end marker as the bytes of a text are compared with them.
constexpr char kCR = static_cast<char>(ascii::kCarriageReturn);
constexpr char kLF = static_cast<char>(ascii::kLineFeed);
constexpr char kCtrlZ = static_cast<char>(ascii::kCtrlZ);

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

std::int32_t ConvertWholeText(std::string_view text, bool* ok) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::int32_t value = 0;
  *ok = ParseNumber(text, &value);
  return *ok ? value : 0;
}

int TextReader::Open(std::string_view dosName, LineEnds lineEnds, Currency currency) {
  if (!buffer_) buffer_.reset(new char[kBufferBytes]);
  size_ = 0;
  textEnd_ = 0;
  position_ = 0;
  physicalEnd_ = false;
  ctrlZSeen_ = false;
  lineEnd_ = kCR;
  linesInFile_ = 0;
  error_ = dos::error::kNone;
  const int result = currency == Currency::kFresh ? file_.OpenFresh(dosName, dos::OpenMode::kRead)
                                                  : file_.Open(dosName, dos::OpenMode::kRead);
  if (result == dos::error::kNone && lineEnds == LineEnds::kLfWhenNoCr) ChooseLineEnd();
  return result;
}

void TextReader::ChooseLineEnd() {
  while (size_ < kBufferBytes && Fill()) {
  }
  // Every byte read counts, those after a Ctrl-Z too: a file with any CR in it is a DOS file.
  if (std::memchr(buffer_.get(), kCR, size_) == nullptr) lineEnd_ = kLF;
  // The text ends at the first Ctrl-Z; its lines are the line ends before it, and a last line
  // that has none.
  const char* text = buffer_.get();
  const char* end = text + textEnd_;
  linesInFile_ = static_cast<std::size_t>(std::count(text, end, lineEnd_));
  const char* lastLine = end;
  while (lastLine != text && lastLine[-1] != lineEnd_) --lastLine;
  if (lineEnd_ == kCR && lastLine != end && *lastLine == kLF) ++lastLine;  // the LF of the last CR LF
  if (lastLine != end) ++linesInFile_;
}

bool TextReader::Fill() {
  if (physicalEnd_ || ctrlZSeen_ || error_ != dos::error::kNone) return false;
  const std::size_t kept = size_ - position_;
  std::memmove(buffer_.get(), buffer_.get() + position_, kept);
  position_ = 0;
  size_ = kept;
  textEnd_ = kept;
  int readError = dos::error::kNone;
  const long count = file_.Read(buffer_.get() + size_, kBufferBytes - size_, &readError);
  if (count < 0) {
    error_ = readError;
    return false;
  }
  if (count == 0) {
    physicalEnd_ = true;
    return false;
  }
  // The end marker is looked for once, as the bytes come in.
  const char* fresh = buffer_.get() + size_;
  size_ += static_cast<std::size_t>(count);
  if (const void* z = std::memchr(fresh, kCtrlZ, static_cast<std::size_t>(count))) {
    textEnd_ = static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.get());
    ctrlZSeen_ = true;
  } else {
    textEnd_ = size_;
  }
  return true;
}

void TextReader::FillAhead(std::size_t count) {
  while (textEnd_ - position_ < count && Fill()) {
  }
}

int TextReader::Peek() {
  while (position_ >= textEnd_) {
    if (!Fill()) return -1;
  }
  return static_cast<unsigned char>(buffer_[position_]);
}

void TextReader::SkipLineEnd() {
  while (Peek() >= 0) {
    const char* run = buffer_.get() + position_;
    const void* end = std::memchr(run, lineEnd_, textEnd_ - position_);
    if (end == nullptr) {
      position_ = textEnd_;
      continue;
    }
    position_ += static_cast<std::size_t>(static_cast<const char*>(end) - run) + 1;
    if (lineEnd_ == kCR && Peek() == kLF) Advance();
    return;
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
  while (Peek() >= 0) {
    const char* run = buffer_.get() + position_;
    std::size_t length = textEnd_ - position_;
    if (const void* end = std::memchr(run, lineEnd_, length)) {
      length = static_cast<std::size_t>(static_cast<const char*>(end) - run);
    }
    line.append(run, std::min(length, kShortTextMax - line.size()));
    position_ += length;
    if (position_ < textEnd_) break;  // stopped at the line end
  }
  SkipLineEnd();
  return error_ == dos::error::kNone;
}

bool TextReader::LineHereBeginsWith(std::string_view capitals) const {
  if (textEnd_ - position_ < capitals.size()) return false;
  const char* line = buffer_.get() + position_;
  for (std::size_t i = 0; i < capitals.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != capitals[i]) return false;
  }
  return true;
}

bool TextReader::BeginsALine(std::size_t at) const {
  const char before = buffer_[at - 1];
  if (before == kCR) return buffer_[at] != kLF;  // an LF right after a CR belongs to the line end
  return before == kLF && at - 1 > position_ && buffer_[at - 2] == kCR;
}

bool TextReader::FindLineBeginningWith(std::string_view capitals) {
  if (error_ != dos::error::kNone) return false;
  if (!file_.IsOpen()) {
    error_ = dos::error::kFileNotOpen;
    return false;
  }
  // A line holds at most 255 characters and never a CR or a Ctrl-Z, so such a text begins none.
  const bool canBeginALine = capitals.size() <= kShortTextMax && capitals.find(kCR) == std::string_view::npos &&
                             capitals.find(kCtrlZ) == std::string_view::npos;
  while (Peek() >= 0) {
    if (!canBeginALine) {
      SkipLineEnd();
      continue;
    }
    FillAhead(capitals.size());
    if (LineHereBeginsWith(capitals)) return true;
    // The next line that may begin with the text; when the buffer holds none, the last line end
    // in it, after which the next buffer is searched.
    std::size_t at = position_ + 1;
    for (;;) {
      at = NextLineStartCandidate(buffer_.get(), at, textEnd_, capitals);
      if (at == textEnd_ || BeginsALine(at)) break;
      ++at;
    }
    if (at < textEnd_) {
      position_ = at;
      continue;
    }
    const char* rest = buffer_.get() + position_;
    if (const void* cr = ::memrchr(rest, kCR, textEnd_ - position_)) {
      position_ += static_cast<std::size_t>(static_cast<const char*>(cr) - rest);
    }
    SkipLineEnd();
  }
  return false;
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
    Advance();
  }
  if (error_ != dos::error::kNone) return false;
  if (token.empty()) {
    number = 0;
  } else if (!ParseNumber(token, &number)) {
    error_ = dos::error::kInvalidNumericFormat;
    return false;
  }
  SkipLineEnd();
  return error_ == dos::error::kNone;
}

bool TextReader::Eof() { return Peek() < 0; }

int TextReader::Close() {
  const int result = file_.Close();
  if (error_ == dos::error::kNone) error_ = result;
  return result;
}

int TextReader::TakeError() {
  const int error = error_;
  error_ = dos::error::kNone;
  return error;
}

int TextWriter::OpenAppend(std::string_view dosName) {
  const int result = file_.OpenFresh(dosName, dos::OpenMode::kAppend);
  return result != dos::error::kNone ? result : FindEnd(EndMarker::kWrittenOver);
}

int TextWriter::AppendTo(dos::File&& opened, EndMarker endMarker) {
  file_ = std::move(opened);
  return FindEnd(endMarker);
}

int TextWriter::FindEnd(EndMarker endMarker) {
  const std::int64_t size = file_.FreshSize();
  if (size < 0) return dos::error::kDiskRead;
  end_ = size;
  if (endMarker == EndMarker::kKept) return dos::error::kNone;
  const std::int64_t scanFrom = size > kEndMarkerReach ? size - kEndMarkerReach : 0;
  char tail[kEndMarkerReach];
  int readError = 0;
  if (file_.Seek(scanFrom) != dos::error::kNone) return dos::error::kNone;
  const long count = file_.Read(tail, static_cast<std::size_t>(size - scanFrom), &readError);
  if (count <= 0) return dos::error::kNone;
  const char* marker = static_cast<const char*>(std::memchr(tail, kCtrlZ, static_cast<std::size_t>(count)));
  if (marker == nullptr) return dos::error::kNone;
  end_ = scanFrom + (marker - tail);
  return file_.Truncate(end_) == dos::error::kNone ? dos::error::kNone : dos::error::kDiskWrite;
}

int TextWriter::Create(std::string_view dosName) {
  end_ = 0;
  return file_.Open(dosName, dos::OpenMode::kCreate);
}

int TextWriter::Write(std::string_view text) {
  const int error = file_.Write(text.data(), text.size());
  if (error == dos::error::kNone) end_ += static_cast<std::int64_t>(text.size());
  return error;
}

int TextWriter::WriteWhole(std::string_view text) {
  const std::int64_t start = end_;
  const int error = Write(text);
  // A file written from its start (Create) goes on where the cut left it; one opened for appending
  // writes at its end whatever its position.
  if (error != dos::error::kNone && file_.Truncate(start) == dos::error::kNone) file_.Seek(start);
  return error;
}

int TextWriter::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return Write(line);
}

int TextWriter::CutBackTo(std::int64_t position) {
  const int error = file_.Truncate(position);
  if (error == dos::error::kNone) end_ = position;
  return error;
}

int TextWriter::Close() { return file_.Close(); }

}  // namespace pc
