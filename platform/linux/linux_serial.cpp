/*
 * Connects a COM port to the first candidate path that exists and registers the opened line
 * through AttachLine. lines_ owns each open line, with COM1 at index 0, and a null entry means the
 * port can still be connected. A repeated request for a connected port changes nothing.
 */
#include "platform/linux/linux_serial.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/log_report.h"

namespace pc::linux_host {

namespace {

bool EntryExists(const std::string& path) {
  // lstat looks at the link itself, so a dangling COM1 link still counts as present: its failed
  // open is reported, and no later path is tried in its place.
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
    lines_[com - 1] = TtyLine::Open(path, *this, com, wakeMainLine_, &reason, ::poll,
                                    filterMaker_ ? filterMaker_() : nullptr);
    if (lines_[com - 1] == nullptr) {
      // The sysop's screen belongs to the door; the reason goes to the log of a headless node.
      ReportToLog("COM" + std::to_string(com) + ": cannot use " + path + ": " + reason);
      return;
    }
    AttachLine(com, lines_[com - 1].get());
    return;
  }
  ReportToLog("COM" + std::to_string(com) + ": no line found");
}

void LinuxSerialHardware::CloseLines() {
  for (int com = 1; com <= kComPorts; ++com) {
    if (lines_[com - 1] == nullptr) continue;
    // Detached before the line is destroyed, so that no pointer to it stays attached.
    AttachLine(com, nullptr);
    lines_[com - 1].reset();
  }
}

}  // namespace pc::linux_host
