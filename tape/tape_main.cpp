/*
 * Turns a command line into one restore, catalogue listing or search, and the outcome into
 * messages and an exit code. TapeMain parses the words into a Command, and the runner chosen by
 * its verb checks that the paths and switches fit before any volume is touched. The work itself is
 * done by Restore, Catalog and Find, whose TapeResult supplies the line to print and the code to
 * return. A restore is also recorded, and a listing into a file goes through a whole-file
 * replacement, so both can fail after the tape work has succeeded.
 */
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "pc/dos/dos_file.h"
#include "pc/log/system_log.h"
#include "pc/program/version.h"
#include "tape/catalog.h"
#include "tape/find.h"
#include "tape/file_stream.h"
#include "tape/history.h"
#include "tape/restore.h"
#include "tape/tape.h"
#include "tape/whole_file.h"

namespace tape {

namespace {

constexpr char kUsage[] =
    "TAPE, the tape utility of ReelTrove.\n"
    "\n"
    "  TAPE restore SOURCE TARGET /V=n   restore the member SOURCE of volume n to the file TARGET\n"
    "  TAPE catalog /V=n [/O=FILE]       list volume n as a door catalogue, on stdout or into FILE\n"
    "                                    (TAPE catalog /V=3 /O=DIR3), which is replaced only when\n"
    "                                    the whole volume could be listed\n"
    "  TAPE find SOURCE /V=n             whether volume n holds the member SOURCE, or with SOURCE\n"
    "                                    ending in \\ any member under that directory\n"
    "  TAPE --help                       show this text\n"
    "  TAPE --version                    show TAPE's version\n"
    "\n"
    "SOURCE names a member as DOS names a file: C:\\FILES\\FOO.ZIP finds files/foo.zip (the drive,\n"
    "a leading / or ./ and letter case do not matter). TARGET is a DOS path on this system; the file\n"
    "is written whole or not at all. The volumes are listed in tape.cfg in the current directory,\n"
    "one per line: the number, white space, the path of an archive file or tape device.\n"
    "Each restore is also recorded in tapehist.log.\n"
    "\n"
    "Exit codes: 0 done, 1 failed (the message says why), 2 the command line is wrong, 3 restored,\n"
    "but tapehist.log or the output could not be written (stderr says which and why).\n";

// Keeps std::stoi from throwing on overflow: the largest number let through is 999999, which fits
// an int.
constexpr std::size_t kMaxVolumeDigits = 6;

// An absent volume or output stays distinct from any value given, so a runner can reject a missing
// /V=n while volume 0 still counts as given.
struct Command {
  std::string verb;
  std::vector<std::string> paths;
  std::optional<int> volume;
  std::optional<std::string> output;  // /O=FILE
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char may hold for non-ASCII bytes.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The volume of a /V=n switch, or nothing when the word is not one.
std::optional<int> VolumeSwitch(const std::string& word) {
  // Four characters is the shortest switch with a digit, so a bare "/V=" is not one.
  if (word.size() < 4 || Lower(word.substr(0, 3)) != "/v=") return std::nullopt;
  const std::string digits = word.substr(3);
  if (digits.size() > kMaxVolumeDigits) return std::nullopt;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return std::stoi(digits);
}

// Needs at least one argument, since the first is taken as the verb. Switches may stand anywhere
// after it, and a repeated one replaces the earlier.
Command Parse(const std::vector<std::string>& arguments) {
  Command command;
  command.verb = Lower(arguments.front());
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (std::optional<int> volume = VolumeSwitch(arguments[i])) {
      command.volume = volume;
    } else if (Lower(arguments[i].substr(0, 3)) == "/o=" && arguments[i].size() > 3) {
      command.output = arguments[i].substr(3);
    } else {
      // A malformed switch lands here too: "restore A B /V=x" yields three paths and no volume,
      // which RunRestore rejects.
      command.paths.push_back(arguments[i]);
    }
  }
  return command;
}

int BadCommand(std::ostream& to, const std::string& what) {
  to << "TAPE: " << what << " (TAPE --help shows the commands)\n";
  return exit_code::kBadCommand;
}

// A record of the restore that could not be written: on stderr, where the night run's sysop reads
// it, and in the system log.
void ReportUnwritten(std::ostream& err, const std::string& what, int error) {
  const std::string line = "TAPE: " + what + " could not be written (" + std::strerror(error) + ")";
  err << line << '\n';
  pc::SystemLog(pc::LogPriority::kError, line);
}

// Restores the member, then records it in the output (TLOG.LOG under the night run) and in
// tapehist.log; a restore whose records could not be written still counts, with its own exit code.
int RunRestore(const Command& command, std::ostream& out, std::ostream& err) {
  if (command.paths.size() != 2 || !command.volume || command.output) {
    return BadCommand(out, "restore takes a SOURCE, a TARGET and /V=n");
  }
  const RestoreRequest request{command.paths[0], command.paths[1], *command.volume};
  std::int64_t bytes = 0;
  const TapeResult result = Restore(request, &bytes);
  // Cleared so that an error left over from the restore is not reported as the reason the output
  // failed.
  errno = 0;
  out << result.message << '\n' << std::flush;
  // A stream can fail without setting errno; EIO then stands in, so that the failure is not
  // mistaken for 0, success.
  const int outputError = out ? 0 : errno != 0 ? errno : EIO;
  if (outputError != 0) ReportUnwritten(err, "its output (standard output)", outputError);
  // Failed restores are recorded as well, with their message in place of "restored".
  const int historyError =
      RecordRestore(request, bytes, result.exitCode == exit_code::kDone ? "restored" : result.message);
  if (historyError != 0) {
    out << "TAPE: " << kHistoryLog << " could not be written (" << std::strerror(historyError) << ")\n";
    ReportUnwritten(err, kHistoryLog, historyError);
  }
  const bool recorded = outputError == 0 && historyError == 0;
  // A failed restore keeps its own code even when its records failed too: 1 stays 1, and just a 0
  // becomes 3.
  return result.exitCode == exit_code::kDone && !recorded ? exit_code::kRestoredUnrecorded : result.exitCode;
}

// Lists the volume into the file named, through a temporary file beside it that takes its name
// only when the whole volume was listed: a failed listing leaves the old catalogue in place.
int CatalogInto(int volume, const std::string& output, std::ostream& err) {
  const std::string host = pc::dos::HostPath(output);
  std::error_code ignored;
  // Decided before the replacement starts, because afterwards the file's existence no longer tells
  // whether there was an old catalogue.
  const char* const untouched = std::filesystem::exists(host, ignored) ? " was left as it was" : " was not made";
  TapeResult result;
  // The callback's false tells the replacement not to go ahead. If the callback is never run,
  // result keeps its default kDone, and the failure is caught by the check of written below.
  const bool written = ReplaceWholeFileWith(host, [&](int fd) {
    FileStreamBuffer buffer(fd);
    std::ostream file(&buffer);
    result = Catalog(volume, file, err);
    // Flushed before Sound is asked, so that a write error in the last buffered bytes is seen.
    file.flush();
    return result.exitCode == exit_code::kDone && buffer.Sound();
  });
  // Checked before written, since a failed listing also makes the replacement fail and its own
  // message is the real reason.
  if (result.exitCode != exit_code::kDone) {
    err << result.message << '\n';
    err << "TAPE: " << output << untouched << '\n';
    return result.exitCode;
  }
  if (!written) {
    // Copied before anything goes to err, as that output may change errno.
    const std::string reason = std::strerror(errno);
    err << "TAPE: " << output << " could not be written (" << reason << "); it" << untouched << '\n';
    return exit_code::kFailed;
  }
  return exit_code::kDone;
}

// Complaints go to err because out may be carrying the catalogue itself.
int RunCatalog(const Command& command, std::ostream& out, std::ostream& err) {
  if (!command.paths.empty() || !command.volume) return BadCommand(err, "catalog takes /V=n, /O=FILE and nothing else");
  if (command.output) return CatalogInto(*command.volume, *command.output, err);
  const TapeResult result = Catalog(*command.volume, out, err);
  if (result.exitCode != exit_code::kDone) err << result.message << '\n';
  return result.exitCode;
}

int RunFind(const Command& command, std::ostream& out) {
  if (command.paths.size() != 1 || !command.volume || command.output) {
    return BadCommand(out, "find takes a SOURCE and /V=n");
  }
  const TapeResult result = Find(command.paths[0], *command.volume);
  out << result.message << '\n';
  return result.exitCode;
}

}  // namespace

// Help and version return before any switch is checked, so stray words after them do no harm. The
// verb is compared in lower case, but an unknown one is quoted as it was typed.
int TapeMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) return BadCommand(err, "no command given");
  const Command command = Parse(arguments);
  if (command.verb == "--help" || command.verb == "-h" || command.verb == "/?" || command.verb == "help") {
    out << kUsage;
    return exit_code::kDone;
  }
  if (command.verb == "--version") {
    out << "TAPE " << pc::kProductVersion << '\n';
    return exit_code::kDone;
  }
  if (command.verb == "restore") return RunRestore(command, out, err);
  if (command.verb == "catalog") return RunCatalog(command, out, err);
  if (command.verb == "find") return RunFind(command, out);
  return BadCommand(err, "unknown command " + arguments.front());
}

}  // namespace tape
