#include "door/setup/door_options.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "door/setup/door_config.h"
#include "door/setup/door_init.h"
#include "pc/program/command_options.h"
#include "pc/program/version.h"

namespace reeltrove {

namespace {

using Values = DoorOptionValues;
// Why a value is refused, or nothing when it is taken.
using Refusal = std::optional<std::string>;

constexpr std::string_view kProgramName = "reeltrove";
constexpr int kUsageExitCode = 2;  // as GNU programs end on a command line they cannot use
constexpr std::size_t kUsageNameColumn = 26;
constexpr int kHighestPort = 65535;
constexpr std::size_t kLongestSocketPath = 108;  // a unix socket's address holds the path and its NUL
// The drop-file directory and the backslash after it fill at most a 255-character text.
constexpr std::size_t kLongestDropDirectory = 255;

// A whole non-negative decimal number that fits an int.
std::optional<int> WholeNumber(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The end test refuses trailing characters: 12x parses as 12 but stops at the x. A number too
  // large for an int comes back as an error, and an empty text has no digits to read.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < 0) return std::nullopt;
  return number;
}

// Only the form of the number is tested here. 0 is a valid descriptor, which is why -1 stands for
// no socket.
Refusal TakeSocket(Values& v, std::string_view value) {
  const std::optional<int> fd = WholeNumber(value);
  if (!fd) return "option '--socket' takes a descriptor number, not '" + std::string(value) + "'";
  v.SocketHandle = *fd;
  return std::nullopt;
}

// [HOST:]PORT, the port a number from 1 to 65535; or the path of a unix socket (it has a '/').
Refusal TakeConnect(Values& v, std::string_view value) {
  if (value.find('/') != std::string_view::npos) {
    if (value.size() >= kLongestSocketPath) {
      return "option '--connect' takes a socket path of at most " + std::to_string(kLongestSocketPath - 1) +
             " characters";
    }
    v.ConnectTo = std::string(value);
    return std::nullopt;
  }
  const std::size_t colon = value.rfind(':');
  const std::string_view port = colon == std::string_view::npos ? value : value.substr(colon + 1);
  const std::optional<int> number = WholeNumber(port);
  if (!number || *number < 1 || *number > kHighestPort) {
    return "option '--connect' takes [HOST:]PORT with a port from 1 to 65535, not '" + std::string(value) + "'";
  }
  v.ConnectTo = std::string(value);
  return std::nullopt;
}

// The spellings are decided by ParseCallerCharset; the message here and the table's value name
// repeat them and must change with it.
Refusal TakeCharset(Values& v, std::string_view value) {
  const std::optional<pc::CallerCharset> charset = pc::ParseCallerCharset(value);
  if (!charset) return "option '--charset' takes cp437, utf8 or auto, not '" + std::string(value) + "'";
  v.Charset = *charset;
  return std::nullopt;
}

// The word after --watch is its node unless it is another option.
bool NamesANode(std::string_view word) { return !word.empty() && word.front() != '-'; }

// A node number, from 1 up.
Refusal TakeNode(Values& v, std::string_view value) {
  const std::optional<int> number = WholeNumber(value);
  if (!number || *number < 1) return "option '--node' takes a node number, not '" + std::string(value) + "'";
  // Written back from the number, so 02 becomes 2 and names DORINFO2.DEF, not DORINFO02.DEF.
  v.Node = std::to_string(*number);
  return std::nullopt;
}

// The path of a drop file whose name says the BBS type; its directory must fit the caller record.
Refusal TakeDropFile(Values& v, std::string_view value) {
  const std::size_t slash = value.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? value : value.substr(slash + 1);
  if (!BbsTypeOfDropFile(name)) {
    return "option '--drop-file' takes the path of a DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, PCBOARD.SYS, "
           "SFDOORS.DAT, CALLINFO.BBS, TRITEL.SYS or CHAIN.TXT, not '" + std::string(value) + "'";
  }
  if (slash != std::string_view::npos && slash >= kLongestDropDirectory) {
    return "option '--drop-file' takes a path whose directory has at most " +
           std::to_string(kLongestDropDirectory - 1) + " characters";
  }
  v.DropFile = std::string(value);
  return std::nullopt;
}

// One option: how it is written, its line of the usage, and what it sets.
struct DoorOption {
  // The name here is without its dashes; UsageName puts them in front.
  pc::OptionRule rule;
  std::string_view valueName;  // in the usage; empty for none
  std::string_view help;
  // Returns the reason for a refusal, or nothing once the value is stored. The value is empty when
  // the option came without one. As a plain function pointer it takes only lambdas that capture
  // nothing.
  Refusal (*take)(Values& values, std::string_view value);
};

constexpr DoorOption kDoorOptions[] = {
    {{"stdio"}, "", "the caller is on stdin and stdout; no local screen",
     [](Values& v, std::string_view) -> Refusal { v.Stdio = true; return std::nullopt; }},
    {{"socket", pc::OptionValue::kRequired}, "FD",
     "the caller is on the connected socket FD the host passed", TakeSocket},
    {{"connect", pc::OptionValue::kRequired}, "[HOST:]PORT|PATH",
     "the caller is where the door connects (HOST 127.0.0.1; PATH a unix socket)",
     TakeConnect},
    {{"telnet"}, "", "the caller's line speaks telnet (the door negotiates it)",
     [](Values& v, std::string_view) -> Refusal { v.Telnet = true; return std::nullopt; }},
    {{"charset", pc::OptionValue::kRequired}, "cp437|utf8|auto",
     "the caller's character set (auto asks the terminal); cp437 by default", TakeCharset},
    {{"xterm"}, "", "the caller is at an xterm-like terminal: its ways are mended (utf8 implies it)",
     [](Values& v, std::string_view) -> Refusal { v.Xterm = true; return std::nullopt; }},
    {{"no-shell"}, "", "the sysop key Alt-D (the command interpreter) does nothing",
     [](Values& v, std::string_view) -> Refusal { v.NoShell = true; return std::nullopt; }},
    {{"no-outcomes"}, "", "callers are not told what became of their requests",
     [](Values& v, std::string_view) -> Refusal { v.NoOutcomes = true; return std::nullopt; }},
    {{"check"}, "", "checks CONFIG and the door's files as a call would use them, and ends",
     [](Values& v, std::string_view) -> Refusal { v.CheckAsked = true; return std::nullopt; }},
    {{"node", pc::OptionValue::kRequired}, "N", "the node's number, when the drop file gives none", TakeNode},
    {{"drop-file", pc::OptionValue::kRequired}, "PATH",
     "the drop file, in place of CONFIG; its name says the BBS", TakeDropFile},
    {{"answer"}, "", "no BBS: a node of its own, the caller's name asked",
     [](Values& v, std::string_view) -> Refusal { v.Answer = true; return std::nullopt; }},
    {{"who"}, "", "lists the running doors and ends",
     [](Values& v, std::string_view) -> Refusal { v.WhoAsked = true; return std::nullopt; }},
    {{"watch", pc::OptionValue::kOptional, NamesANode}, "NODE",
     "watches a running door, as its keyboard too; F12 detaches",
     [](Values& v, std::string_view node) -> Refusal {
       v.WatchAsked = true;
       v.WatchNode = std::string(node);
       return std::nullopt;
     }},
    {{"help"}, "", "shows this help and ends",
     [](Values& v, std::string_view) -> Refusal { v.HelpAsked = true; return std::nullopt; }},
    {{"version"}, "", "shows the version and ends",
     [](Values& v, std::string_view) -> Refusal { v.VersionAsked = true; return std::nullopt; }},
};

// The options as the parser reads them, in the table's order.
std::vector<pc::OptionRule> Rules() {
  std::vector<pc::OptionRule> rules;
  // One rule for each entry, none left out: a skipped entry would shift the indexes, and
  // TakeCommandLine would run the wrong take function.
  for (const DoorOption& option : kDoorOptions) rules.push_back(option.rule);
  return rules;
}

// How an option and its value are written in the usage.
std::string UsageName(const DoorOption& option) {
  std::string name = "--" + std::string(option.rule.name);
  // A required value stands bare, as in --node N, and an optional one in brackets, as in --watch
  // [NODE].
  if (option.rule.value == pc::OptionValue::kRequired) name += " " + std::string(option.valueName);
  if (option.rule.value == pc::OptionValue::kOptional) name += " [" + std::string(option.valueName) + "]";
  return name;
}

// The options that say where the caller is exclude each other.
Refusal CheckTransports(const Values& v) {
  // --stdio with --socket 0 counts 2 and is refused; the descriptor test is >= 0 so that 0 counts
  // too. None at all passes.
  const int named = (v.Stdio ? 1 : 0) + (v.SocketHandle >= 0 ? 1 : 0) + (v.ConnectTo.empty() ? 0 : 1);
  if (named > 1) return std::string("only one of --stdio, --socket and --connect may be given");
  return std::nullopt;
}

// For a command line that is refused: where the caller's line is by the words alone, each
// transport option read on its own whatever else is wrong, so that a caller there can be told.
void NoteCallersLine(const std::vector<std::string>& words, CommandLineVerdict& verdict) {
  static constexpr pc::OptionRule kTransports[] = {{"stdio"}, {"socket", pc::OptionValue::kRequired}};
  for (std::size_t i = 0; i < words.size() && words[i] != "--"; ++i) {
    pc::ParsedCommandLine one = pc::ParseCommandLine({words[i]}, kTransports);
    if (!one.refusal.empty() && i + 1 < words.size()) one = pc::ParseCommandLine({words[i], words[i + 1]}, kTransports);
    if (!one.refusal.empty() || one.options.empty()) continue;
    if (one.options.front().rule == 0) verdict.callerOnStdio = true;
    if (one.options.front().rule == 1) verdict.callerSocket = WholeNumber(one.options.front().value.value_or("")).value_or(-1);
  }
}

CommandLineVerdict Refused(const std::string& reason) {
  return {CommandLineVerdict::Kind::kRefused, std::string(kProgramName) + ": " + reason + "\n" + DoorUsage(),
          kUsageExitCode};
}

}  // namespace

std::string DoorUsage() {
  std::string usage = "usage: " + std::string(kProgramName) + " [OPTION]... CONFIG [LOCAL]\n"
                      "  or:  " + std::string(kProgramName) + " [OPTION]... --drop-file PATH\n"
                      "  or:  " + std::string(kProgramName) + " --answer [OPTION]... ANSWER_CONFIG\n"
                      "Runs the door for one caller: CONFIG is the node's configuration file;\n"
                      "LOCAL takes the caller's name at the local keyboard, not from the drop file.\n";
  for (const DoorOption& option : kDoorOptions) {
    std::string line = "  " + UsageName(option);
    // A name too wide for its column has its help on the next line, in the column, as GNU's do.
    if (line.size() + 1 > kUsageNameColumn) line += "\n";
    // --connect [HOST:]PORT is 23 characters with its indent, so three spaces fill it to 26.
    // --charset cp437|utf8|auto is 27 and has been given a line break; there the 26 spaces are
    // added after the break, since a resize to 26 would cut the name.
    line.resize(line.back() == '\n' ? line.size() + kUsageNameColumn : kUsageNameColumn, ' ');
    usage += line + std::string(option.help) + "\n";
  }
  return usage;
}

namespace {

CommandLineVerdict ReadCommandLine(const std::vector<std::string>& words) {
  ResetDoorOptions();
  DoorOptionValues& options = ChangeDoorOptions();
  const std::vector<pc::OptionRule> rules = Rules();
  pc::ParsedCommandLine parsed = pc::ParseCommandLine(words, rules);
  if (!parsed.refusal.empty()) return Refused(parsed.refusal);
  for (const pc::FoundOption& found : parsed.options) {
    const DoorOption& option = kDoorOptions[found.rule];
    if (Refusal refusal = option.take(options, found.value.value_or(""))) return Refused(*refusal);
  }
  if (options.HelpAsked) return {CommandLineVerdict::Kind::kShowHelp, DoorUsage(), 0};
  if (options.VersionAsked) {
    return {CommandLineVerdict::Kind::kShowVersion,
            std::string(kProgramName) + " " + pc::kProductVersion + "\n", 0};
  }
  if (options.WhoAsked) return {CommandLineVerdict::Kind::kListDoors, {}, 0};
  if (options.WatchAsked) return {CommandLineVerdict::Kind::kWatchDoor, {}, 0};
  if (Refusal refusal = CheckTransports(options)) return Refused(*refusal);
  if (!options.DropFile.empty() && !parsed.operands.empty()) {
    return Refused("--drop-file takes the place of CONFIG [LOCAL]: give one or the other");
  }
  if (options.Answer && !options.DropFile.empty()) {
    return Refused("--answer writes the node's own drop file: --drop-file may not be given with it");
  }
  SetCommandLine(std::move(parsed.operands));
  if (options.CheckAsked) return {CommandLineVerdict::Kind::kCheck, {}, 0};
  return {};
}

}  // namespace

CommandLineVerdict TakeCommandLine(const std::vector<std::string>& words) {
  CommandLineVerdict verdict = ReadCommandLine(words);
  if (verdict.kind == CommandLineVerdict::Kind::kRefused) NoteCallersLine(words, verdict);
  return verdict;
}

}  // namespace reeltrove
