#pragma once
// The question `--charset auto` asks the caller's terminal before the door's first screen: where its
// cursor is (ESC [6n), then a carriage return and a two-byte UTF-8 character ("é"), then where its
// cursor is again. A UTF-8 terminal shows one glyph and answers column 2; a CP437 terminal shows two
// and answers column 3; one that does not answer within a second is taken as CP437 too. The answers
// are taken out of what the caller sends, and the clean-up erases what the question wrote and puts
// the cursor back where it was.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// A cursor position report: ESC [ row ; column R.
struct CursorReport {
  int row = 0;
  int column = 0;
};

class CharsetProbe {
 public:
  static constexpr std::int64_t kPatienceMs = 1000;

  // What is sent to ask.
  static std::string_view Question();

  // Takes what the caller sent while the probe waits: the answers are kept, everything else is
  // appended to keys (typed meanwhile) as it came. An answer split across reads is put together.
  void Take(std::string_view bytes, std::string& keys);
  // True once both answers have come.
  bool Answered() const { return second_.has_value(); }
  // The verdict, from what has come so far: UTF-8 only for two answers a column apart on one row.
  bool Utf8() const;
  // What erases the question's glyphs and returns the cursor (to column 1 when the terminal never
  // said where it was).
  std::string CleanUp() const;
  // Bytes that may still be an answer's start, given up as keys (when the wait is over).
  void GiveUpPartial(std::string& keys);
  // How many answers may still come, late.
  int Missing() const { return second_ ? 0 : first_ ? 1 : 2; }

 private:
  // One byte on: a key, or part of an answer.
  void TakeByte(char c, std::string& keys);
  // An answer has come whole.
  void Report(const CursorReport& report);

  std::optional<CursorReport> first_;
  std::optional<CursorReport> second_;
  std::string partial_;  // what has come of an answer so far
};

// Takes up to `most` cursor position reports out of bytes the caller sent after the probe's verdict
// (and counts them off): a terminal that answered late must not have its answers read as keys. Only
// a report whole in one read is taken out, so that a lone ESC the caller types is never held back.
std::string WithoutCursorReports(std::string_view bytes, int& most);



}  // namespace pc
