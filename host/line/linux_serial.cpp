/*
 * Fills one slot per COM port in lines_, by two routes. PlaceLine makes and attaches a line the
 * door was told of; for kComPort it only stores the filters, which a later ConnectLine moves into
 * the tty it finds by name. ConnectLine leaves a filled slot alone, so a placed line wins. The
 * slot owns the line while AttachLine gets a bare pointer, so a line is detached before it is
 * destroyed.
 */
#include "host/line/linux_serial.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/line/caller_notice.h"
#include "host/line/socket_line.h"
#include "host/line/stdio_line.h"
#include "pc/dos/dos_file.h"

namespace pc::linux_host {

namespace {

// lstat does not follow a symlink, so a dangling COM1 link still counts as present: ConnectLine
// tries it and notes the failure rather than passing on to the next path.
bool EntryExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Where COMn may be, in the order they are tried.
std::vector<std::string> Candidates(int com, std::string_view nodeDirectory) {
  const std::string name = "COM" + std::to_string(com);
  std::vector<std::string> paths;
  if (!nodeDirectory.empty()) paths.push_back(dos::HostPath(std::string(nodeDirectory) + "/" + name));
  paths.push_back(dos::HostPath(name));
  paths.push_back("/dev/ttyS" + std::to_string(com - 1));
  return paths;
}

}  // namespace

void LinuxSerialHardware::ConnectLine(int com, std::string_view nodeDirectory) {
  if (com < 1 || com > kComPorts || lines_[com - 1] != nullptr) return;
  for (const std::string& path : Candidates(com, nodeDirectory)) {
    if (!EntryExists(path)) continue;
    std::string reason;
    lines_[com - 1] = TtyLine::Open(path, *this, com, wakeMainLine_, &reason, std::move(comFilters_[com - 1]));
    // An entry that exists but cannot be opened ends the search; going on could put the door on
    // another device than the one its node names.
    if (lines_[com - 1] == nullptr) {
      NoteMissingLine(com, "cannot use " + path + ": " + reason);
      return;
    }
    AttachLine(com, lines_[com - 1].get());
    return;
  }
  std::string tried;
  for (const std::string& path : Candidates(com, nodeDirectory)) tried += (tried.empty() ? "" : ", ") + path;
  NoteMissingLine(com, "no line found (" + tried + ")");
}

std::unique_ptr<UartLine> LinuxSerialHardware::MakeLine(int com, CallerLine& line, std::string* reason) {
  switch (line.kind) {
    case CallerLine::Kind::kStdio:
      return StdioLine::Open(*this, com, wakeMainLine_, std::move(line.filters), reason);
    case CallerLine::Kind::kSocket:
      return SocketLine::Adopt(line.descriptor, *this, com, wakeMainLine_, std::move(line.filters), reason);
    case CallerLine::Kind::kConnect:
      return SocketLine::Connect(line.address, *this, com, wakeMainLine_, std::move(line.filters), reason);
    case CallerLine::Kind::kTty:
      // A tty the host passed is opened afresh through its descriptor, so that the door's settings
      // and non-blocking reads are its own.
      return TtyLine::Open("/proc/self/fd/" + std::to_string(line.descriptor), *this, com, wakeMainLine_, reason,
                          std::move(line.filters));
    case CallerLine::Kind::kComPort:
      break;
  }
  return nullptr;
}

bool LinuxSerialHardware::PlaceLine(int com, CallerLine line, std::string* reason) {
  if (com < 1 || com > kComPorts) return true;
  if (line.kind == CallerLine::Kind::kComPort) {  // found by name when the port opens, with these
    comFilters_[com - 1] = std::move(line.filters);
    return true;
  }
  // Made before the old line is touched, so a failure leaves the port as it was.
  std::unique_ptr<UartLine> made = MakeLine(com, line, reason);
  if (made == nullptr) return false;
  if (lines_[com - 1] != nullptr) AttachLine(com, nullptr);
  lines_[com - 1] = std::move(made);
  AttachLine(com, lines_[com - 1].get());
  return true;
}

void LinuxSerialHardware::TellLine(const CallerLine& line, std::string_view text) { TellCaller(line, text); }

// Emptied slots are skipped, so the destructor may call this again after an explicit call.
void LinuxSerialHardware::CloseLines() {
  for (int com = 1; com <= kComPorts; ++com) {
    if (lines_[com - 1] == nullptr) continue;
    AttachLine(com, nullptr);
    lines_[com - 1].reset();
  }
}

}  // namespace pc::linux_host
