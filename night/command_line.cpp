/*
 * Sorts the arguments into an immediate answer, a refusal or a command, and does none of the
 * commands' work itself. The program's main asks in that order and stops at the first text it
 * gets, so ChosenCommand sees only arguments that RefusedOption has let through. That order
 * matters, because ChosenCommand checks no combinations and falls back to the night run. Nothing
 * is remembered between the calls, so each is given the whole argument list.
 */
#include "night/command_line.h"

#include "pc/program/version.h"

namespace dusktrove {

namespace {

constexpr char kUsage[] = "Usage: dusktrove [--help | --version | --report [--json] | --check]\n";

constexpr char kHelp[] =
    "\n"
    "The ReelTrove night runner. Started in the door's working directory (by cron or a systemd\n"
    "timer), it restores every request in flagfile with TAPE through the command interpreter\n"
    "named by COMSPEC (/bin/sh when it is not set), logs each request in dusklog.log and clears\n"
    "the queue. A request whose restore fails goes back in flagfile for the next run (unless\n"
    "its volume does not hold the file), with the reason in duskfail.log and the system log;\n"
    "the run then ends with exit code 1. So does a run that could not write a log or put a\n"
    "request back (it stays in the work file), or found the queue damaged (the rest is kept in\n"
    "flagfile.bad); stderr says which.\n"
    "\n"
    "Each request's outcome goes to flagfile.out, which the door tells its caller of.\n"
    "\n"
    "  --report         what is queued, kept or set aside, and the last run's outcomes; exit\n"
    "                   code 1 when something needs the sysop (a request set aside, a failure\n"
    "                   that will not be retried)\n"
    "  --report --json  the same as JSON\n"
    "  --check          tries what tonight's run needs without restoring anything; exit code 1\n"
    "                   when something is wrong (each problem on a line, with what to do)\n"
    "\n"
    "Files in the current directory: dusktrov.cfg (source path, target path, NO for\n"
    "single-volume mode, where callers find restored files, days outcomes are kept), flagfile,\n"
    "flagfile.out, dusklog.log, duskfail.log and TAPE's output TLOG.LOG.\n";

// --json counts here although it only modifies --report; RefusedOption checks that pairing after
// its loop.
bool IsCommand(const std::string& argument) {
  return argument == "--report" || argument == "--json" || argument == "--check";
}

// Compares whole words at any position, so `--json --report` means the same as `--report --json`.
bool Has(const std::vector<std::string>& arguments, const char* option) {
  for (const std::string& argument : arguments) {
    if (argument == option) return true;
  }
  return false;
}

}  // namespace

// Only the first argument decides: `--version --check` prints the version, while `--check
// --version` gets no answer here and goes on to run the check.
std::optional<std::string> InformationAnswer(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  if (arguments.front() == "--help") return std::string(kUsage) + kHelp;
  if (arguments.front() == "--version") return std::string("dusktrove (ReelTrove) ") + pc::kProductVersion + "\n";
  return std::nullopt;
}

std::optional<std::string> RefusedOption(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    // The size test comes first, so front() is not called on an empty argument; a lone "-" is
    // passed over as an ordinary word too.
    if (argument.size() < 2 || argument.front() != '-' || argument == "--help" || argument == "--version" ||
        IsCommand(argument)) {
      continue;
    }
    return "dusktrove: unknown option '" + argument + "'\n" + kUsage;
  }
  // The pairings are checked once every word is known, so an unknown option is reported ahead of
  // them; `--json --check` is refused here for want of --report.
  if (Has(arguments, "--json") && !Has(arguments, "--report")) return std::string("dusktrove: --json goes with --report\n") + kUsage;
  if (Has(arguments, "--check") && Has(arguments, "--report")) {
    return std::string("dusktrove: --report and --check are two commands: give one\n") + kUsage;
  }
  return std::nullopt;
}

NightCommand ChosenCommand(const std::vector<std::string>& arguments) {
  // Testing --check first hides no --report, since RefusedOption turns the two down together.
  if (Has(arguments, "--check")) return NightCommand::kCheck;
  if (Has(arguments, "--report")) return Has(arguments, "--json") ? NightCommand::kReportJson : NightCommand::kReport;
  return NightCommand::kRun;
}

}  // namespace dusktrove
