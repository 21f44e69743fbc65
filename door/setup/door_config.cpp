#include "door/setup/door_config.h"

#include <string>

#include "door/caller_info.h"
#include "door/setup/chain_drop_file.h"
#include "door/setup/door32_drop_file.h"
#include "door/setup/door_init.h"
#include "door/setup/door_options.h"
#include "door/setup/local_logon.h"
#include "door/setup/pcboard_drop_file.h"
#include "door/setup/startup_failure.h"
#include "door/setup/text_drop_files.h"
#include "door/upper_case.h"
#include "pc/dos/find_files.h"
#include "pc/dos/text_file.h"
#include "pc/screen/console.h"

namespace reeltrove {

namespace {

constexpr std::string_view kNoConfigName = "No Config Name specified on command line !..            ";
constexpr std::string_view kLocalParameter = "LOCAL";
constexpr char kBackslash = '\\';

// The BBS types, in the order they are compared, the reader each one selects and the names of the
// drop file it reads (DOS wildcards: DORINFO2.DEF is node 2's).
struct BbsTypeReader {
  std::string_view keyword;
  void (*reader)();
  std::string_view dropFileNames;
};
constexpr BbsTypeReader kBbsTypes[] = {
    {"GAP", ReadDoorSys, "DOOR.SYS"},        {"PCB", ReadPcboard, "PCBOARD.SYS"},
    {"SF", ReadSfdoors, "SFDOORS.DAT"},      {"RBBS", ReadDorinfo, "DORINFO*.DEF"},
    {"WC", ReadCallinfo, "CALLINFO.BBS"},    {"TRITEL", ReadTritel, "TRITEL.SYS"},
    {"DOOR32", ReadDoor32Sys, "DOOR32.SYS"},  {"WWIV", ReadChainTxt, "CHAIN.TXT"},
};

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'!"; }

// Reads the five lines of the configuration file into the caller record; the first into bbsType.
void ReadConfigFile(const std::string& configName, pc::ShortText& bbsType) {
  pc::TextReader file;
  if (file.Open(configName, pc::LineEnds::kLfWhenNoCr) != pc::dos::error::kNone) {
    StartupFailure("* Error- Unable to open file " + Quoted(configName));
  }
  file.ReadLine(bbsType);
  file.ReadLine(CallerInfo.DropFilePath);
  file.ReadLine(CallerInfo.ConfigLine3);
  file.ReadLine(CallerInfo.ConfigLine4);
  file.ReadNumber(CallerInfo.LockedSpeed);
  // A line 6 of NO keeps the callers of this node from being told of their requests' outcomes.
  pc::ShortText outcomes;
  file.ReadLine(outcomes);
  if (UpperCase(outcomes) == "NO") ChangeDoorOptions().NoOutcomes = true;
  if (file.TakeError() != pc::dos::error::kNone) {
    StartupFailure(std::string(1, kMessageMark) + " Error in configuration file " + Quoted(configName));
  }
  file.Close();
}

// --drop-file PATH: the directory is the drop file's, the type follows from its name, nothing is
// locked. The name was checked with the command line.
void TakeDropFileOption(pc::ShortText& bbsType) {
  const std::string& path = DoorOptions().DropFile;
  const std::size_t slash = path.rfind('/');
  // /bbs/node1/DOOR.SYS gives /bbs/node1 and the type GAP. A bare DOOR.SYS gives the current
  // directory, and /DOOR.SYS keeps its slash, as cutting at position 0 would leave nothing.
  CallerInfo.DropFilePath = slash == std::string::npos ? "." : pc::Short(slash == 0 ? "/" : path.substr(0, slash));
  bbsType = std::string(BbsTypeOfDropFile(slash == std::string::npos ? path : path.substr(slash + 1)).value_or(""));
}

bool LocalLogonAsked(const std::vector<std::string>& parameters) {
  // The first word is the configuration name, so LOCAL counts only as the second, in any mix of
  // capitals.
  return parameters.size() >= 2 && UpperCase(parameters[1]) == kLocalParameter;
}

void CompleteDropFilePath() {
  pc::ShortText& path = CallerInfo.DropFilePath;
  // The emptiness test has to come first, as back() on an empty string is undefined. C:\GAP
  // becomes C:\GAP\, and a path that already ends in a backslash stays as it is.
  if (path.empty() || path.back() != kBackslash) path = pc::Short(path + kBackslash);
}

void ReadDropFile(const pc::ShortText& bbsType) {
  const pc::ShortText keyword = UpperCase(bbsType);
  for (const BbsTypeReader& type : kBbsTypes) {
    if (keyword == type.keyword) {
      type.reader();
      return;
    }
  }
  StartupFailure(std::string(1, kMessageMark) + " Error in configuration--invalid BBS type " + Quoted(keyword));
}

}  // namespace

std::optional<std::string_view> DropFileNamesOf(std::string_view bbsType) {
  const pc::ShortText keyword = UpperCase(bbsType);
  for (const BbsTypeReader& type : kBbsTypes) {
    if (keyword == type.keyword) return type.dropFileNames;
  }
  return std::nullopt;
}

std::optional<std::string_view> BbsTypeOfDropFile(std::string_view fileName) {
  for (const BbsTypeReader& type : kBbsTypes) {
    // The names are patterns, so DORINFO2.DEF matches DORINFO*.DEF and gives RBBS; the first row
    // that matches wins.
    if (pc::dos::NameMatches(type.dropFileNames, fileName)) return type.keyword;
  }
  return std::nullopt;
}

void ReadDoorConfig() {
  const std::vector<std::string>& parameters = CommandLine();
  pc::ShortText bbsType;
  if (!DoorOptions().DropFile.empty()) {
    TakeDropFileOption(bbsType);
  } else {
    // StartupFailure does not return, so parameters[0] exists on the next line.
    if (parameters.empty()) StartupFailure(kNoConfigName);
    ReadConfigFile(parameters[0], bbsType);
    if (LocalLogonAsked(parameters)) {
      LocalLogon();
      return;
    }
  }
  // Must come before ReadDropFile: the readers take no arguments and depend on what CallerInfo
  // already holds.
  CompleteDropFilePath();
  ReadDropFile(bbsType);
  if (CallerInfo.LockedSpeed != 0) {
    pc::console::Write(std::string(1, kMessageMark) + " Serial port locked at: " +
                       std::to_string(CallerInfo.LockedSpeed) + "\r\n");
  }
}

}  // namespace reeltrove
