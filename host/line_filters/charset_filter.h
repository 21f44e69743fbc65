#pragma once
// The caller's character set on the line (`--charset cp437|utf8|auto`). CP437 passes every byte as
// it is. UTF-8 translates the door's bytes for a UTF-8 xterm-like terminal (see XtermOutput) and the
// caller's UTF-8 back to CP437 keys (see Utf8KeyDecoder). Auto asks the terminal first (see
// CharsetProbe): the door's output waits, held, until the answer or a second has passed, then goes
// out as the verdict says, and so do the keys typed meanwhile. The xterm mends of XtermOutput come
// with UTF-8, and at CP437 too when asked (`--xterm`, for a host that translates CP437 for callers
// at xterms), the glyphs then going out as CP437.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/line_filters/charset_probe.h"
#include "host/line_filters/line_clock.h"
#include "host/line_filters/utf8_key_decoder.h"
#include "host/line_filters/xterm_output.h"
#include "pc/serial/line_filter.h"

namespace pc {

enum class CallerCharset { kCp437, kUtf8, kAuto };

// Whether the xterm mends go out with UTF-8 alone, or at every charset (`--xterm`).
enum class XtermMends { kWithUtf8, kAlways };

// The charset an option value names (cp437, utf8 or auto, in any letter case); nothing for another.
std::optional<CallerCharset> ParseCallerCharset(std::string_view name);

class CharsetFilter : public LineFilter {
 public:
  explicit CharsetFilter(CallerCharset charset, XtermMends mends = XtermMends::kWithUtf8,
                         LineClock clock = SteadyClockMs);

  void Start(std::string& wire) override;
  void Outgoing(std::string_view bytes, std::string& wire) override;
  void Incoming(std::string_view bytes, std::string& received, std::string& reply) override;
  void Tick(std::string& received, std::string& wire) override;
  int MsUntilTick() const override;

  // The charset in use: auto becomes cp437 or utf8 once the terminal has answered or kept silent.
  CallerCharset Charset() const { return charset_; }

 private:
  // The probe is over: the clean-up, then the held output, go to wire; the held keys to received.
  void Decide(std::string& received, std::string& wire);
  // The door's bytes towards the caller, as the charset has them.
  void Send(std::string_view bytes, std::string& wire);
  // The caller's bytes towards the UART, as the charset has them.
  void Receive(std::string_view bytes, std::string& received);

  CallerCharset charset_;
  XtermMends mends_;
  LineClock clock_;
  bool probing_ = false;
  std::int64_t probeStart_ = 0;
  int lateAnswers_ = 0;
  CharsetProbe probe_;
  std::string heldOutput_;
  std::string heldKeys_;
  XtermOutput output_;
  Utf8KeyDecoder keys_;
};

// The filter for the charset the option named and the xterm mends, or nothing for cp437 without
// them, whose bytes need none.
std::unique_ptr<LineFilter> MakeCharsetFilter(CallerCharset charset, XtermMends mends = XtermMends::kWithUtf8);

}  // namespace pc
