#include "door/setup/caller_line_choice.h"

#include <memory>
#include <string>

#include "door/caller_info.h"
#include "door/door_call.h"
#include "door/io/door_input.h"
#include "door/setup/door_options.h"
#include "door/setup/startup_failure.h"
#include "host/line/descriptor_kind.h"
#include "host/line_filters/caller_keys_filter.h"
#include "host/line_filters/charset_filter.h"
#include "host/line_filters/telnet_filter.h"
#include "pc/serial/serial_hardware.h"

namespace reeltrove {

namespace {

constexpr std::int16_t kFirstPort = 1;
constexpr std::int16_t kLastPort = 4;

pc::CallerLine::Kind& notedKind = TheCall.notedLineKind;
int& notedDescriptor = TheCall.notedLineDescriptor;
bool& lineTried = TheCall.lineTried;

bool PortInRange(std::int16_t port) { return port >= kFirstPort && port <= kLastPort; }

// The line the options name, else the one the drop file noted, else COMn by name.
pc::CallerLine LineAsked() {
  const DoorOptionValues& options = DoorOptions();
  pc::CallerLine line;
  if (options.Stdio) {
    line.kind = pc::CallerLine::Kind::kStdio;
  } else if (options.SocketHandle >= 0) {
    if (pc::KindOfDescriptor(options.SocketHandle) != pc::DescriptorKind::kSocket) {
      StartupFailure(std::string(1, kMessageMark) + " ERROR: --socket " + std::to_string(options.SocketHandle) +
                     " is not an open socket!");
    }
    line.kind = pc::CallerLine::Kind::kSocket;
    line.descriptor = options.SocketHandle;
  } else if (!options.ConnectTo.empty()) {
    line.kind = pc::CallerLine::Kind::kConnect;
    line.address = options.ConnectTo;
  } else {
    line.kind = notedKind;
    line.descriptor = notedDescriptor;
  }
  return line;
}

// A serial port (COMn, or the tty a DOOR32.SYS of comm type 1 hands over) carries a DOS caller's
// bytes exactly; every other line has a terminal of today at its far end.
bool SerialPort(pc::CallerLine::Kind kind) {
  return kind == pc::CallerLine::Kind::kComPort || kind == pc::CallerLine::Kind::kTty;
}

// The filters between the UART and the line, the door's side first: each is one push_back, in its
// place (the caller's keys see what the character set made of the bytes; a character set belongs
// before telnet, which is the wire's own).
void AddFilters(pc::CallerLine& line) {
  const DoorOptionValues& options = DoorOptions();
  const bool terminalKeys = !SerialPort(line.kind);
  NoteKeysFromTerminal(terminalKeys);
  if (terminalKeys) line.filters.push_back(std::make_unique<pc::CallerKeysFilter>());
  const auto mends = options.Xterm ? pc::XtermMends::kAlways : pc::XtermMends::kWithUtf8;
  if (auto charset = pc::MakeCharsetFilter(options.Charset, mends)) line.filters.push_back(std::move(charset));
  if (options.Telnet) line.filters.push_back(std::make_unique<pc::TelnetFilter>());
}

}  // namespace

void NoteInheritedLine(pc::CallerLine::Kind kind, int descriptor) {
  notedKind = kind;
  notedDescriptor = descriptor;
}

void ChooseCallerLine() {
  pc::CallerLine line = LineAsked();
  if (TransportNamed()) {
    if (!PortInRange(CallerInfo.ComPort)) CallerInfo.ComPort = kFirstPort;
    if (CallerInfo.BaudRate == 0) CallerInfo.BaudRate = kNominalSpeed;
  }
  AddFilters(line);
  // A local call has no line; a COM port without filters is found by name when it opens, as ever.
  if (!PortInRange(CallerInfo.ComPort)) return;
  if (line.kind == pc::CallerLine::Kind::kComPort && line.filters.empty()) return;
  std::string reason;
  lineTried = true;
  if (!pc::PlaceCallerLine(CallerInfo.ComPort, std::move(line), &reason)) {
    StartupFailure(std::string(1, kMessageMark) + " ERROR: " + reason + "!");
  }
}

void TellWaitingCaller(std::string_view text) {
  if (lineTried) return;
  const DoorOptionValues& options = DoorOptions();
  pc::CallerLine line;
  if (options.Stdio) {
    line.kind = pc::CallerLine::Kind::kStdio;
  } else if (options.SocketHandle >= 0) {
    line.kind = pc::CallerLine::Kind::kSocket;
    line.descriptor = options.SocketHandle;
  } else if (!options.ConnectTo.empty()) {
    line.kind = pc::CallerLine::Kind::kConnect;
    line.address = options.ConnectTo;
  } else if (notedKind == pc::CallerLine::Kind::kSocket) {
    line.kind = notedKind;
    line.descriptor = notedDescriptor;
  } else {
    return;
  }
  pc::TellCallerLine(line, text);
}

}  // namespace reeltrove
