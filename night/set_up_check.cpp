/*
 * Four steps share one findings object: they raise its checked count before a trial and add a
 * problem or a note from what the trial shows. The configuration is read once and handed to the
 * steps that need it. Whether the interpreter and TAPE were both found decides if the volume step
 * may start TAPE itself. A step that fails does not stop the later ones, so a single pass gathers
 * the troubles of all four. The trials do touch the disk: probe files and TAPE's captured output
 * are made and deleted again.
 */
#include "night/set_up_check.h"

#include <optional>
#include <string>
#include <vector>

#include "night/night_config.h"
#include "night/request_queue.h"
#include "night/restore_command.h"
#include "night/restore_failure.h"
#include "night/run_log.h"
#include "pc/dos/access_probe.h"
#include "pc/dos/dos_file.h"
#include "pc/dos/outcome_record.h"
#include "pc/dos/queued_requests.h"
#include "pc/dos/tape_config.h"
#include "pc/process/process.h"
#include "pc/process/program_search.h"

namespace dusktrove {

namespace {

constexpr char kFindOutput[] = "TCHECK.LOG";  // TAPE find's line, read and deleted at once

std::string Why(int error) { return pc::dos::DescribeError(error); }

// The configuration was already read by the caller; the file is probed again here only to learn
// why it might not open. The target path is checked whatever that probe says.
void CheckConfig(const NightConfig& config, pc::SetUpFindings& findings) {
  ++findings.checked;
  if (const int error = pc::dos::ProbeReadable(kConfigFile); error != pc::dos::error::kNone) {
    findings.Problem(std::string(kConfigFile) + " cannot be read (" + Why(error) + ")",
                     "write its three lines: the source path, the target path, NO for single-volume mode");
  }
  ++findings.checked;
  // An empty path means the current directory. IsDirectory is asked about ".", which also reads
  // better in the messages, while the write probe below gets the empty text, which it takes as the
  // current directory itself.
  const std::string target = config.TargetPath.empty() ? std::string(".") : std::string(config.TargetPath);
  // Asked before the write probe, so that a missing directory gives one problem with the fitting
  // remedy and not a second one about write access.
  if (!pc::dos::IsDirectory(target)) {
    findings.Problem("the target path " + target + " (line 2 of " + kConfigFile + ") is not a directory",
                     "make the directory, or write the right path there");
  } else if (const int error = pc::dos::ProbeWritableDirectory(config.TargetPath); error != pc::dos::error::kNone) {
    findings.Problem("the target path " + target + " cannot be written by this user (" + Why(error) + ")",
                     "run the night run as the door's user, or give that user write access");
  }
}

// The interpreter and TAPE; true when TAPE can be run.
bool CheckPrograms(pc::SetUpFindings& findings) {
  ++findings.checked;
  const std::string interpreter = pc::CommandInterpreter();
  bool runnable = true;
  if (interpreter.empty()) {
    findings.Problem("COMSPEC is set but empty: no command interpreter", "set COMSPEC=/bin/sh, or unset it");
    // Either failure alone makes the result false, because TAPE is started through the
    // interpreter. The search for TAPE still goes on, so both can be reported together.
    runnable = false;
  } else if (!pc::FindProgram(interpreter)) {
    findings.Problem("the command interpreter " + interpreter + " (COMSPEC) cannot be run", "set COMSPEC=/bin/sh");
    runnable = false;
  }
  ++findings.checked;
  if (const std::optional<std::string> tape = pc::FindProgram("TAPE")) {
    findings.Note("TAPE is " + *tape);
  } else {
    findings.Problem("TAPE is not on this PATH (" + pc::FindEnv("PATH").value_or("") + ")",
                     "add TAPE's directory to the night run's PATH (cron: PATH=...; the service: Environment=PATH=...)");
    runnable = false;
  }
  return runnable;
}

// TAPE's one line about the source path on the volume: empty when it holds members there.
std::string SourcePathOnVolume(const NightConfig& config, int volume) {
  // For source path FILES and volume 3 the interpreter is given " /c TAPE find FILES /V=3 >
  // TCHECK.LOG". The redirection is the interpreter's work, which is why the answer comes back
  // through a file.
  const pc::ExecOutcome outcome = pc::Exec(pc::CommandInterpreter(), " /c TAPE find " + config.SourcePath + " /V=" +
                                                                         std::to_string(volume) + " > " + kFindOutput);
  std::string line;
  pc::dos::File output;
  if (output.Open(kFindOutput, pc::dos::OpenMode::kRead) == pc::dos::error::kNone) {
    char text[512];
    int error = 0;
    const long count = output.Read(text, sizeof text, &error);
    // Read adds no terminator, so the count sets the length. A failed or empty read leaves the
    // line empty, and the exit code then has to speak for TAPE.
    if (count > 0) line.assign(text, static_cast<std::size_t>(count));
    output.Close();
  }
  // Deleted before the outcome is judged, so that the early return on success leaves no file
  // behind either.
  pc::dos::DeleteFile(kFindOutput);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // Success is told by the exit code alone; whatever TAPE printed is then dropped, since callers
  // take any text as trouble.
  if (outcome.dosError == pc::dos::error::kNone && outcome.exitCode == 0) return {};
  return line.empty() ? "TAPE find ended with exit code " + std::to_string(outcome.exitCode) : line;
}

// An unreadable list ends this step, as there are no volumes to try. Malformed lines do not: each
// becomes a problem and the well-formed volumes are still checked.
void CheckVolumes(const NightConfig& config, bool tapeRunnable, pc::SetUpFindings& findings) {
  const pc::TapeConfig tapes = pc::ReadTapeConfig();
  ++findings.checked;
  if (tapes.error != pc::dos::error::kNone) {
    findings.Problem(std::string(pc::kTapeConfig) + " cannot be read (" + Why(tapes.error) + ")",
                     "list the volumes in it: the number, white space, the archive's path");
    return;
  }
  for (const int line : tapes.badLines) {
    findings.Problem(std::string(pc::kTapeConfig) + " line " + std::to_string(line) + " is not a volume number and a path",
                     "mend the line or make it a comment with #");
  }
  for (const pc::ListedVolume& volume : tapes.volumes) {
    // In single-volume mode the volumes other than number 1 are passed over without being counted,
    // so a fault in them is not reported.
    if (SingleVolumeMode(config) && volume.number != 1) continue;
    const std::string name = "volume " + std::to_string(volume.number) + " (" + volume.path + ")";
    ++findings.checked;
    if (const int error = pc::dos::ProbeReadable(volume.path); error != pc::dos::error::kNone) {
      // The case is recognised by the wording of the reason, so changing that text elsewhere would
      // turn this note into a problem and the check into a failure.
      if (pc::dos::LastErrorReason() == "not a regular file") {
        findings.Note(name + " is not a regular file (a tape device?): not read here");
      } else {
        findings.Problem(name + " cannot be read (" + Why(error) + ")",
                         "put the volume where tape.cfg says, or mend its line");
      }
      continue;
    }
    // A readable volume adds two to the count when TAPE can run and one when it cannot.
    if (!tapeRunnable) continue;
    ++findings.checked;
    const std::string said = SourcePathOnVolume(config, volume.number);
    // This phrase in TAPE's message separates a wrong source path from a faulty volume, and so
    // picks the file the user is told to mend. Any other text is passed on as TAPE gave it.
    if (said.find(" is not on volume ") != std::string::npos) {
      findings.Problem(name + " holds nothing under the source path '" + config.SourcePath + "' (line 1 of " +
                           kConfigFile + ")",
                       "write the path the volume stores its files under (C:\\FILES\\ finds files/...)");
    } else if (!said.empty()) {
      findings.Problem(name + ": " + said, "mend the volume or its line in tape.cfg");
    }
  }
}

void CheckQueueAndLogs(const NightConfig& config, pc::SetUpFindings& findings) {
  for (const char* shared : {pc::kFlagFile, pc::kOutcomeFile, kRunLog, kFailureLog}) {
    ++findings.checked;
    // A file that does not exist yet passes when one can be made in its directory, so a first run
    // is not reported as broken.
    if (const int error = pc::dos::ProbeAppendable(shared); error != pc::dos::error::kNone) {
      findings.Problem(std::string(shared) + " cannot be appended to and locked by this user (" + Why(error) + ")",
                       "run the night run as the door's user, or give that user write access");
    }
  }
  const std::string interpreter = pc::CommandInterpreter();
  for (const char* queue : {kWorkFile, pc::kFlagFile}) {
    std::vector<pc::FlagRecord> requests;
    ++findings.checked;
    if (const int error = pc::ReadQueuedRequests(queue, requests); error != pc::dos::error::kNone) {
      findings.Problem(std::string(queue) + " cannot be read (" + Why(error) + ")", "make it a readable regular file");
    }
    // Runs after a read error too, showing whatever requests had been placed in the list by then.
    for (const pc::FlagRecord& request : requests) {
      std::string command = RestoreCommand(config, request);
      for (char& c : command) c = c == '\0' ? ' ' : c;  // the byte between source and target separates them
      findings.Note("would run (" + std::string(queue) + "): " + interpreter + command);
    }
  }
}

}  // namespace

// CheckPrograms has to come before CheckVolumes, which needs its answer. With two readable
// volumes, both in use, and TAPE runnable, the steps add 2, 2, 5 and 6, which makes 15 checks;
// without TAPE it is 13.
pc::SetUpFindings CheckNightSetUp() {
  pc::SetUpFindings findings;
  const NightConfig config = ReadNightConfig();
  CheckConfig(config, findings);
  const bool tapeRunnable = CheckPrograms(findings);
  CheckVolumes(config, tapeRunnable, findings);
  CheckQueueAndLogs(config, findings);
  return findings;
}

int RunNightCheck(std::ostream& out) { return pc::ReportFindings("dusktrove --check", CheckNightSetUp(), out); }

}  // namespace dusktrove
