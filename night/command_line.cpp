#include "night/command_line.h"

#include "pc/program/version.h"

namespace dusktrove {

namespace {

constexpr char kUsage[] = "Usage: dusktrove [--help | --version]\n";

constexpr char kHelp[] =
    "\n"
    "The ReelTrove night runner. Started in the door's working directory (by cron or a systemd\n"
    "timer), it restores every request in flagfile with TAPE through the command interpreter\n"
    "named by COMSPEC (/bin/sh when it is not set), logs each request in dusklog.log and clears\n"
    "the queue. A request whose restore fails goes back in flagfile for the next run, with the\n"
    "reason in duskfail.log and the system log; the run then ends with exit code 1. So does a\n"
    "run that could not write a log or put a request back (it stays in the work file), or found\n"
    "the queue damaged (the rest is kept in flagfile.bad); stderr says which.\n"
    "\n"
    "Files in the current directory: dusktrov.cfg (source path, target path, and NO for\n"
    "single-volume mode), flagfile, dusklog.log, duskfail.log and TAPE's output TLOG.LOG.\n";

}  // namespace

std::optional<std::string> InformationAnswer(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  if (arguments.front() == "--help") return std::string(kUsage) + kHelp;
  if (arguments.front() == "--version") return std::string("dusktrove (ReelTrove) ") + pc::kProductVersion + "\n";
  return std::nullopt;
}

std::optional<std::string> RefusedOption(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument.size() < 2 || argument.front() != '-' || argument == "--help" || argument == "--version") continue;
    return "dusktrove: unknown option '" + argument + "'\n" + kUsage;
  }
  return std::nullopt;
}

}  // namespace dusktrove
