#include "pc/dos/queue_records.h"

#include "pc/text/ascii.h"
#include "pc/text/short_text.h"

namespace pc {

namespace {

constexpr char kEndMark = static_cast<char>(ascii::kCtrlZ);
constexpr std::string_view kSeparator = "************************";
constexpr std::string_view kEndingBytes = "\r\n\x1a";
constexpr std::size_t kRecordLines = kFlagRecordLines - 1;  // the lines before the separator

// One line of the text: where it begins, where its text ends, where the next line begins. Lines
// end as the text reader ends them: at a CR, an LF right after it belonging to the end.
struct Line {
  std::size_t start = 0;
  std::size_t textEnd = 0;
  std::size_t next = 0;
};

bool OnlyOf(std::string_view bytes, std::string_view allowed) {
  return bytes.find_first_not_of(allowed) == std::string_view::npos;
}

class Reading {
 public:
  explicit Reading(std::string_view bytes) : bytes_(bytes) {}

  QueueRecords Read() {
    const std::size_t mark = bytes_.find(kEndMark);
    const std::size_t textEnd = mark == std::string_view::npos ? bytes_.size() : mark;
    for (std::size_t at = 0; at < textEnd && !result_.endedByRecord;) {
      const Line line = LineAt(at, textEnd);
      Take(line);
      at = line.next;
    }
    if (result_.endedByRecord) return std::move(result_);
    const std::size_t restFrom = group_.empty() ? textEnd : group_.front().start;
    const bool damaged = mark != std::string_view::npos && !OnlyOf(bytes_.substr(mark), kEndingBytes);
    if (damaged) {
      result_.pieces.push_back(SetAsidePiece{static_cast<std::int64_t>(restFrom), std::string(bytes_.substr(restFrom)),
                                             static_cast<std::int64_t>(mark)});
    } else {
      SetAside(restFrom, bytes_.size());
    }
    return std::move(result_);
  }

 private:
  Line LineAt(std::size_t at, std::size_t textEnd) const {
    Line line{at, bytes_.find('\r', at), 0};
    if (line.textEnd == std::string_view::npos || line.textEnd > textEnd) {
      line.textEnd = line.next = textEnd;
      return line;
    }
    line.next = line.textEnd + 1;
    if (line.next < textEnd && bytes_[line.next] == '\n') ++line.next;
    return line;
  }

  std::string_view TextOf(const Line& line) const { return bytes_.substr(line.start, line.textEnd - line.start); }

  void Take(const Line& line) {
    if (group_.empty() && TextOf(line) == kEndOfRequests) {
      result_.endedByRecord = true;
      return;
    }
    if (TextOf(line) != kSeparator) {
      group_.push_back(line);
      return;
    }
    if (group_.size() < kRecordLines) {
      SetAside(group_.empty() ? line.start : group_.front().start, line.next);
    } else {
      const std::size_t first = group_.size() - kRecordLines;
      SetAside(group_.front().start, group_[first].start);
      FlagRecord record{Short(TextOf(group_[first])), Short(TextOf(group_[first + 1])),
                        Short(TextOf(group_[first + 2]))};
      if (record.Volume == kEndOfRequests) {
        result_.endedByRecord = true;
        return;
      }
      result_.records.push_back(std::move(record));
    }
    group_.clear();
  }

  // Sets the bytes from..to aside, unless they are only line ends (and end marks after them).
  void SetAside(std::size_t from, std::size_t to) {
    const std::string_view piece = bytes_.substr(from, to - from);
    if (OnlyOf(piece, kEndingBytes)) return;
    result_.pieces.push_back(SetAsidePiece{static_cast<std::int64_t>(from), std::string(piece)});
  }

  std::string_view bytes_;
  std::vector<Line> group_;  // the lines since the last separator
  QueueRecords result_;
};

}  // namespace

QueueRecords ReadQueueRecords(std::string_view bytes) { return Reading(bytes).Read(); }

}  // namespace pc
