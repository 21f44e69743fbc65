#include "door/setup/door_config.h"

#include <string>

#include "door/caller_info.h"
#include "door/setup/door32_drop_file.h"
#include "door/setup/door_init.h"
#include "door/setup/local_logon.h"
#include "door/setup/pcboard_drop_file.h"
#include "door/setup/startup_failure.h"
#include "door/setup/text_drop_files.h"
#include "door/upper_case.h"
#include "platform/screen/console.h"
#include "platform/dos/text_file.h"

namespace reeltrove {

namespace {

constexpr std::string_view kNoConfigName = "No Config Name specified on command line !..            ";
constexpr std::string_view kLocalParameter = "LOCAL";
constexpr char kBackslash = '\\';

// The BBS types, in the order they are compared, and the reader each one selects.
struct BbsTypeReader {
  std::string_view keyword;
  void (*reader)();
};
constexpr BbsTypeReader kBbsTypes[] = {
    {"GAP", ReadDoorSys}, {"PCB", ReadPcboard},  {"SF", ReadSfdoors},
    {"RBBS", ReadDorinfo}, {"WC", ReadCallinfo}, {"TRITEL", ReadTritel}, {"DOOR32", ReadDoor32Sys},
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
  if (file.TakeError() != pc::dos::error::kNone) {
    StartupFailure(std::string(1, kMessageMark) + " Error in configuration file " + Quoted(configName));
  }
  file.Close();
}

bool LocalLogonAsked(const std::vector<std::string>& parameters) {
  return parameters.size() >= 2 && UpperCase(parameters[1]) == kLocalParameter;
}

void CompleteDropFilePath() {
  pc::ShortText& path = CallerInfo.DropFilePath;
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

void ReadDoorConfig() {
  const std::vector<std::string>& parameters = CommandLine();
  if (parameters.empty()) StartupFailure(kNoConfigName);
  pc::ShortText bbsType;
  ReadConfigFile(parameters[0], bbsType);
  if (LocalLogonAsked(parameters)) {
    LocalLogon();
    return;
  }
  CompleteDropFilePath();
  ReadDropFile(bbsType);
  if (CallerInfo.LockedSpeed != 0) {
    pc::console::Write(std::string(1, kMessageMark) + " Serial port locked at: " +
                       std::to_string(CallerInfo.LockedSpeed) + "\r\n");
  }
}

}  // namespace reeltrove
