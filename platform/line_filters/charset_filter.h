#pragma once
// The caller's character set on the line (`--charset cp437|utf8|auto`). CP437 passes every byte as
// it is. UTF-8 translates the door's bytes for a UTF-8 xterm-like terminal (see XtermOutput) and the
// caller's UTF-8 back to CP437 keys (see Utf8KeyDecoder). Auto asks the terminal first (see
// CharsetProbe): the door's output waits, held, until the answer or a second has passed, then goes
// out as the verdict says, and so do the keys typed meanwhile.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/line_filters/line_filter.h"
#include "platform/line_filters/charset_probe.h"
#include "platform/line_filters/utf8_key_decoder.h"
#include "platform/line_filters/xterm_output.h"

namespace pc {

enum class CallerCharset { kCp437, kUtf8, kAuto };

// The charset an option value names (cp437, utf8 or auto, in any letter case); nothing for another.
std::optional<CallerCharset> ParseCallerCharset(std::string_view name);

class CharsetFilter : public LineFilter {
 public:
  // A monotonic clock in milliseconds; the line's own by default, a scripted one in tests.
  using Clock = std::function<std::int64_t()>;

  explicit CharsetFilter(CallerCharset charset, Clock clock = SteadyClockMs);

  void Start(std::string& wire) override;
  void Outgoing(std::string_view bytes, std::string& wire) override;
  void Incoming(std::string_view bytes, std::string& received, std::string& reply) override;
  void Tick(std::string& received, std::string& wire) override;
  int MsUntilTick() const override;

  // The charset in use: auto becomes cp437 or utf8 once the terminal has answered or kept silent.
  CallerCharset Charset() const { return charset_; }

  // The line's clock: the system's monotonic time in milliseconds.
  static std::int64_t SteadyClockMs();

 private:
  // The probe is over: the clean-up, then the held output, go to wire; the held keys to received.
  void Decide(std::string& received, std::string& wire);
  // The door's bytes towards the caller, as the charset has them.
  void Send(std::string_view bytes, std::string& wire);
  // The caller's bytes towards the UART, as the charset has them.
  void Receive(std::string_view bytes, std::string& received);

  CallerCharset charset_;
  Clock clock_;
  bool probing_ = false;
  std::int64_t probeStart_ = 0;
  int lateAnswers_ = 0;
  CharsetProbe probe_;
  std::string heldOutput_;
  std::string heldKeys_;
  XtermOutput output_;
  Utf8KeyDecoder keys_;
};

// The filter for the charset the option named, or nothing for cp437, whose bytes need none.
std::unique_ptr<LineFilter> MakeCharsetFilter(CallerCharset charset);

}  // namespace pc
