/*
 * Carries bytes between door and caller in one of two phases. While a probe runs, which only kAuto
 * starts, output gathers in heldOutput_ and keys in heldKeys_. Decide ends it, from Incoming when
 * the answers are in or from Tick when time is up, and releases both. From then on Send and
 * Receive translate or pass bytes as charset_ says.
 */
#include "host/line_filters/charset_filter.h"

#include <algorithm>

namespace pc {

std::optional<CallerCharset> ParseCallerCharset(std::string_view name) {
  std::string lower;
  for (const char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "cp437") return CallerCharset::kCp437;
  if (lower == "utf8" || lower == "utf-8") return CallerCharset::kUtf8;
  if (lower == "auto") return CallerCharset::kAuto;
  return std::nullopt;
}

namespace {

XtermOutput::Glyphs GlyphsOf(CallerCharset charset) {
  // Auto counts as CP437 here until Decide builds output_ anew.
  return charset == CallerCharset::kUtf8 ? XtermOutput::Glyphs::kUtf8 : XtermOutput::Glyphs::kCp437;
}

}  // namespace

CharsetFilter::CharsetFilter(CallerCharset charset, XtermMends mends, LineClock clock)
    : charset_(charset), mends_(mends), clock_(std::move(clock)), output_(GlyphsOf(charset)) {}

void CharsetFilter::Start(std::string& wire) {
  if (charset_ != CallerCharset::kAuto) return;
  wire += CharsetProbe::Question();
  probing_ = true;
  probeStart_ = clock_();
}

void CharsetFilter::Outgoing(std::string_view bytes, std::string& wire) {
  if (probing_) {
    heldOutput_ += bytes;
    return;
  }
  Send(bytes, wire);
}

void CharsetFilter::Incoming(std::string_view bytes, std::string& received, std::string& reply) {
  if (!probing_) {
    // A terminal that answered after the wait was over: its late answers are not keys.
    if (lateAnswers_ > 0) {
      // The count goes down with each report dropped; at 0, bytes are no longer searched.
      Receive(WithoutCursorReports(bytes, lateAnswers_), received);
    } else {
      Receive(bytes, received);
    }
    return;
  }
  probe_.Take(bytes, heldKeys_);
  if (probe_.Answered()) Decide(received, reply);
}

void CharsetFilter::Tick(std::string& received, std::string& wire) {
  if (probing_ && clock_() - probeStart_ >= CharsetProbe::kPatienceMs) Decide(received, wire);
}

int CharsetFilter::MsUntilTick() const {
  if (!probing_) return -1;
  const std::int64_t left = CharsetProbe::kPatienceMs - (clock_() - probeStart_);
  // Overdue by 5 ms, left is -5 and becomes 0, a tick due now; a negative result would read as no
  // tick wanted.
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, CharsetProbe::kPatienceMs));
}

void CharsetFilter::Decide(std::string& received, std::string& wire) {
  probing_ = false;
  // Set before the held bytes are released, since Send and Receive choose by it.
  charset_ = probe_.Utf8() ? CallerCharset::kUtf8 : CallerCharset::kCp437;
  output_ = XtermOutput(GlyphsOf(charset_));
  // Goes out ahead of the held output, which would otherwise start at the cursor the question
  // moved and then be blanked in part.
  wire += probe_.CleanUp();
  lateAnswers_ = probe_.Missing();
  // An Esc typed during the probe may still sit there as a possible answer; it joins the held keys
  // before they are delivered, or it would be lost.
  probe_.GiveUpPartial(heldKeys_);
  Send(heldOutput_, wire);
  heldOutput_.clear();
  heldOutput_.shrink_to_fit();
  Receive(heldKeys_, received);
  heldKeys_.clear();
}

void CharsetFilter::Send(std::string_view bytes, std::string& wire) {
  if (charset_ == CallerCharset::kUtf8 || mends_ == XtermMends::kAlways) {
    output_.Translate(bytes, wire);
  } else {
    wire += bytes;
  }
}

void CharsetFilter::Receive(std::string_view bytes, std::string& received) {
  if (charset_ == CallerCharset::kUtf8) {
    keys_.Decode(bytes, received);
  } else {
    received += bytes;
  }
}

std::unique_ptr<LineFilter> MakeCharsetFilter(CallerCharset charset, XtermMends mends) {
  if (charset == CallerCharset::kCp437 && mends == XtermMends::kWithUtf8) return nullptr;
  return std::make_unique<CharsetFilter>(charset, mends);
}

}  // namespace pc
