#include "door/setup/node_name.h"

#include <string_view>

#include "door/call_time.h"
#include "door/caller_info.h"
#include "door/setup/door_options.h"
#include "door/setup/node_number.h"
#include "host/watch/node_board.h"

namespace reeltrove {

namespace {

constexpr std::string_view kLoggingOn = "(logging on)";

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
  // A call the door answers itself has no name until the caller has typed it at the prompt.
  const bool loggingOn = DoorOptions().Answer && CallerInfo.UserName.empty();
  details.caller = loggingOn ? pc::ShortText(kLoggingOn) : CallerInfo.UserName;
  details.speed = CallerInfo.BaudRate;
  details.minutesLeft = MinutesRemaining();
  details.minutesOn = MinutesUsed();
  details.chat = CallerInfo.ChatActive;
  return details;
}

}  // namespace

std::string NodeName() {
  if (NodeNumber() != 0) return std::to_string(NodeNumber());
  if (!DoorOptions().Node.empty()) return DoorOptions().Node;
  return DropDirectoryName();
}

void AnnounceDoorNode() { pc::AnnounceNode(NodeName(), DescribeCall); }

}  // namespace reeltrove
