/*
 * Builds a call from a bare connection, in two steps with the opening of the caller's line between
 * them. PrepareAnsweredCall must run first: it leaves the settings, the node number and the drop
 * file path that CompleteAnsweredCall needs to write DOOR32.SYS and read it back.
 */
#include "door/setup/answered_call.h"

#include <algorithm>
#include <string>

#include "door/caller_info.h"
#include "door/setup/answer_config.h"
#include "door/setup/caller_name_prompt.h"
#include "door/setup/door32_drop_file.h"
#include "door/setup/door_init.h"
#include "door/setup/door_options.h"
#include "door/setup/node_number.h"
#include "door/setup/startup_failure.h"
#include "host/watch/node_board.h"
#include "pc/dos/dos_file.h"
#include "pc/dos/text_file.h"

namespace reeltrove {

namespace {

// DOOR32.SYS line 1: the caller on the socket of line 2, or elsewhere (a transport option says where).
constexpr int kCommSocket = 2;
constexpr int kCommLocal = 0;
constexpr std::string_view kBbsName = "ReelTrove";
constexpr int kEmulationAnsi = 1;
constexpr std::string_view kDropFileName = "DOOR32.SYS";
constexpr std::int32_t kMostMinutesShown = 999;  // the status row has three digits

// Set by PrepareAnsweredCall; Door32SysText would write zeros before that.
AnswerSettings settings;

std::string Mark() { return std::string(1, kMessageMark); }

// The node's DOOR32.SYS as a host writes it, with CR LF line ends.
std::string Door32SysText(const pc::ShortText& name) {
  const DoorOptionValues& options = DoorOptions();
  const bool socket = options.SocketHandle >= 0;
  // Readers of DOOR32.SYS go by line number, so the order is fixed. The name stands twice because
  // the format has a line for the real name and one for the alias, and the caller gave only one.
  const std::string lines[] = {
      std::to_string(socket ? kCommSocket : kCommLocal),
      std::to_string(socket ? options.SocketHandle : 0),
      std::to_string(CallerInfo.BaudRate),
      std::string(kBbsName),
      "0",  // the caller's record number: the door keeps no users
      name,
      name,
      std::to_string(settings.SecurityLevel),
      std::to_string(settings.Minutes),
      std::to_string(kEmulationAnsi),
      std::to_string(NodeNumber()),
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void WriteDoor32Sys(const pc::ShortText& name) {
  // The path already ends in the slash PrepareAnsweredCall put there.
  const std::string path = CallerInfo.DropFilePath + std::string(kDropFileName);
  pc::TextWriter file;
  int error = file.Create(path);
  if (error == pc::dos::error::kNone) error = file.Write(Door32SysText(name));
  // Closes after a failed write too. The first error is the one reported, but a failing close
  // counts as well, since written data may not have reached the disk.
  const int closeError = file.Close();
  if (error == pc::dos::error::kNone) error = closeError;
  if (error != pc::dos::error::kNone) {
    StartupFailure(Mark() + " ERROR: Could not write " + pc::dos::HostPath(path) + ": " + pc::dos::DescribeError(error) +
                   "!");
  }
}

}  // namespace

void PrepareAnsweredCall() {
  // Both command line checks come before ClaimNode, so a wrong command line takes no node.
  if (CommandLine().empty()) StartupFailure("* Error- --answer needs the answer configuration's name on the command line!");
  if (!TransportNamed()) StartupFailure(Mark() + " ERROR: --answer needs the caller's line: --socket FD, --stdio or --connect!");
  settings = ReadAnswerConfig(CommandLine()[0]);
  const pc::NodeClaim claim = pc::ClaimNode(settings.FirstNode, settings.LastNode);
  // 0 can stand for "no node" because ReadAnswerConfig lets no range start below 1.
  if (claim.number == 0) StartupFailure(Mark() + " ERROR: No node for the call: " + claim.problem);
  SetNodeNumber(claim.number);
  CallerInfo.DropFilePath = pc::Short(claim.directory + "/");
  CallerInfo.SecurityLevel = settings.SecurityLevel;
  // The cap also makes the cast harmless: 100000 minutes become 999, which fits 16 bits.
  CallerInfo.MinutesLeft = static_cast<std::int16_t>(std::min(settings.Minutes, kMostMinutesShown));
}

void CompleteAnsweredCall() {
  WriteDoor32Sys(AskCallerName(NodeNumber()));
  ReadDoor32Sys();
}

}  // namespace reeltrove
