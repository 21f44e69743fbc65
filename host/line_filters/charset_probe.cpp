#include "host/line_filters/charset_probe.h"

namespace pc {

namespace {

constexpr char kEscape = '\x1b';
constexpr std::string_view kQuestion = "\x1b[6n\r\xC3\xA9\x1b[6n";
// What the question writes on a CP437 terminal, and so the most it can leave to erase.
constexpr int kMostColumnsWritten = 2;
constexpr int kUtf8Column = 2;
constexpr std::size_t kLongestReport = 16;  // ESC [ and two numbers of up to six digits
// More digits than a terminal's row or column has: what holds them is no report (and would not
// fit an int).
constexpr int kMostDigits = 6;

// A decimal digit of an answer's numbers.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text could still grow into a cursor report, and whether it already is one.
enum class ReportMatch { kNo, kSoFar, kWhole };

// How far text matches a cursor report (ESC [ row ; column R), with the report when it is whole.
ReportMatch MatchReport(std::string_view text, CursorReport* report) {
  if (text.empty() || text[0] != kEscape) return ReportMatch::kNo;
  if (text.size() == 1) return ReportMatch::kSoFar;
  if (text[1] != '[' || text.size() > kLongestReport) return ReportMatch::kNo;
  int numbers[2] = {0, 0};
  int index = 0;
  int digits = 0;  // of the number being read
  for (std::size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c) && digits < kMostDigits) {
      numbers[index] = numbers[index] * 10 + (c - '0');
      ++digits;
    } else if (c == ';' && index == 0 && digits > 0) {
      index = 1;
      digits = 0;
    } else if (c == 'R' && index == 1 && digits > 0 && i + 1 == text.size()) {
      *report = CursorReport{numbers[0], numbers[1]};
      return ReportMatch::kWhole;
    } else {
      return ReportMatch::kNo;
    }
  }
  return ReportMatch::kSoFar;
}

}  // namespace

std::string_view CharsetProbe::Question() { return kQuestion; }

void CharsetProbe::Take(std::string_view bytes, std::string& keys) {
  for (const char c : bytes) TakeByte(c, keys);
}

void CharsetProbe::TakeByte(char c, std::string& keys) {
  if (partial_.empty() && c != kEscape) {
    keys += c;
    return;
  }
  partial_ += c;
  CursorReport report;
  switch (MatchReport(partial_, &report)) {
    case ReportMatch::kSoFar: return;
    case ReportMatch::kWhole: Report(report); break;
    case ReportMatch::kNo: {
      // Not an answer after all: the first byte was a key; the rest may begin an answer.
      const std::string rest = partial_.substr(1);
      keys += partial_[0];
      partial_.clear();
      Take(rest, keys);
      return;
    }
  }
  partial_.clear();
}

void CharsetProbe::Report(const CursorReport& report) {
  if (!first_) {
    first_ = report;
  } else if (!second_) {
    second_ = report;
  }
  // A third report was never asked for: it is dropped as the others are.
}

bool CharsetProbe::Utf8() const {
  return first_ && second_ && second_->row == first_->row && second_->column == kUtf8Column;
}

std::string CharsetProbe::CleanUp() const {
  int written = kMostColumnsWritten;
  if (second_ && second_->column > 1 && second_->column <= kMostColumnsWritten + 1) written = second_->column - 1;
  std::string cleanUp = "\r" + std::string(static_cast<std::size_t>(written), ' ');
  if (first_) {
    cleanUp += "\x1b[" + std::to_string(first_->row) + ";" + std::to_string(first_->column) + "H";
  } else {
    cleanUp += "\r";
  }
  return cleanUp;
}

void CharsetProbe::GiveUpPartial(std::string& keys) {
  keys += partial_;
  partial_.clear();
}

std::string WithoutCursorReports(std::string_view bytes, int& most) {
  std::string kept;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == kEscape && most > 0) {
      std::size_t end = i + 1;
      CursorReport report;
      ReportMatch match = ReportMatch::kSoFar;
      while (end < bytes.size() && match == ReportMatch::kSoFar) {
        ++end;
        match = MatchReport(bytes.substr(i, end - i), &report);
      }
      if (match == ReportMatch::kWhole) {
        --most;
        i = end;
        continue;
      }
    }
    kept += bytes[i++];
  }
  return kept;
}

}  // namespace pc
