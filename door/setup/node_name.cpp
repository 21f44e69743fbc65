#include "door/setup/node_name.h"

#include <string_view>

#include "door/call_time.h"
#include "door/caller_info.h"
#include "platform/node_board.h"

namespace reeltrove {

namespace {

std::string dropFileName;
std::string commandLineName;

// The drop-file directory's last component; its path uses '\' or '/' and ends with '\'.
std::string DropDirectoryName() {
  std::string_view path = CallerInfo.DropFilePath;
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  const std::size_t separator = path.find_last_of("\\/:");
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

// The call as the board of running doors lists it.
pc::NodeDetails DescribeCall() {
  pc::NodeDetails details;
  details.caller = CallerInfo.UserName;
  details.speed = CallerInfo.BaudRate;
  details.minutesLeft = MinutesRemaining();
  details.minutesOn = MinutesUsed();
  details.chat = CallerInfo.ChatActive;
  return details;
}

}  // namespace

void SetDropFileNodeName(std::string name) { dropFileName = std::move(name); }

void SetCommandLineNodeName(std::string name) { commandLineName = std::move(name); }

std::string NodeName() {
  if (!dropFileName.empty()) return dropFileName;
  if (!commandLineName.empty()) return commandLineName;
  return DropDirectoryName();
}

void AnnounceDoorNode() { pc::AnnounceNode(NodeName(), DescribeCall); }

void ResetNodeName() {
  dropFileName.clear();
  commandLineName.clear();
}

}  // namespace reeltrove
