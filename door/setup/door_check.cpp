/*
 * Tries the files and directories a call would use and gathers what it finds, so one run can
 * report several problems instead of ending at the first. The command line and options are turned
 * into a NodeSetUp, which decides how far the drop-file checks go; the door's directory and the
 * catalogues are checked whatever it holds. The four checks share one findings object and raise
 * its count as they go, whether a check passes or not. The command line must have been taken
 * first, since both its words and the options are read here.
 */
#include "door/setup/door_check.h"

#include <string>

#include "door/door_call.h"
#include "door/setup/door_config.h"
#include "door/setup/door_init.h"
#include "door/upper_case.h"
#include "pc/dos/access_probe.h"
#include "pc/dos/dos_file.h"
#include "pc/dos/find_files.h"
#include "pc/dos/flag_record.h"
#include "pc/dos/outcome_record.h"
#include "pc/dos/tape_config.h"
#include "pc/dos/text_file.h"

namespace reeltrove {

namespace {

// Bounds both the search for DIR files without a tape.cfg and the volume numbers accepted from
// one.
constexpr int kHighestVolume = 20;

std::string Why(int error) { return pc::dos::DescribeError(error); }

// The configuration's BBS type and drop-file directory; empty when it cannot be read.
struct NodeSetUp {
  std::string bbsType;
  std::string dropDirectory;
  bool local = false;  // LOCAL: no drop file is read
};

// An early return after a problem leaves the type and directory empty, which makes CheckDropFiles
// do nothing, so one cause is not reported twice.
NodeSetUp CheckConfigFile(pc::SetUpFindings& findings) {
  NodeSetUp node;
  const std::vector<std::string>& words = CommandLine();
  if (!DoorOptions().DropFile.empty()) {
    const std::string& path = DoorOptions().DropFile;
    const std::size_t slash = path.rfind('/');
    // /bbs/n1/door32.sys gives /bbs/n1, /door32.sys gives / and a bare door32.sys gives the
    // current directory.
    node.dropDirectory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    node.bbsType = std::string(BbsTypeOfDropFile(slash == std::string::npos ? path : path.substr(slash + 1)).value_or(""));
    return node;
  }
  ++findings.checked;
  if (words.empty()) {
    findings.Problem("no configuration file named", "give the node's configuration file: reeltrove --check CONFIG");
    return node;
  }
  pc::TextReader file;
  // Opened with the same line-end rule as ReadConfigFile, so the lines are split here as they are
  // for a call.
  if (const int error = file.Open(words[0], pc::LineEnds::kLfWhenNoCr); error != pc::dos::error::kNone) {
    findings.Problem("the configuration file " + words[0] + " cannot be read (" + Why(error) + ")",
                     "make it readable by this user, or name the right one");
    return node;
  }
  // Comes after the open, so an answer configuration must still be readable.
  if (DoorOptions().Answer) return node;  // an answer configuration: the door writes its drop file
  pc::ShortText type, directory, unused;
  std::int32_t speed = 0;
  file.ReadLine(type);
  file.ReadLine(directory);
  file.ReadLine(unused);
  file.ReadLine(unused);
  // The speed itself is dropped; only whether it could be read matters. A bad one does not stop
  // the check, and the type and directory are still used.
  file.ReadNumber(speed);
  if (file.TakeError() != pc::dos::error::kNone) {
    findings.Problem("line 5 of " + words[0] + " is not a number", "write the speed the port is locked at, or 0");
  }
  node.bbsType = type;
  node.dropDirectory = directory;
  node.local = words.size() >= 2 && UpperCase(words[1]) == "LOCAL";
  return node;
}

void CheckDropFiles(const NodeSetUp& node, pc::SetUpFindings& findings) {
  if (node.bbsType.empty() && node.dropDirectory.empty()) return;
  ++findings.checked;
  // Looked up before the LOCAL test, so an unknown type is reported for a local logon too.
  const std::optional<std::string_view> names = DropFileNamesOf(node.bbsType);
  if (!names) {
    findings.Problem("the BBS type '" + node.bbsType + "' is not one the door knows",
                     "write GAP, PCB, SF, RBBS, WC, TRITEL or DOOR32 on line 1");
    return;
  }
  if (node.local) return;
  ++findings.checked;
  if (!pc::dos::IsDirectory(node.dropDirectory)) {
    findings.Problem("the drop-file directory " + node.dropDirectory + " does not exist",
                     "write the directory the BBS writes " + std::string(*names) + " to on line 2");
    return;
  }
  const std::vector<std::string> found = pc::dos::FindFiles(node.dropDirectory, *names);
  // Only a note: between calls it is normal that no drop file is there.
  if (found.empty()) {
    findings.Note(std::string("no ") + std::string(*names) + " in " + node.dropDirectory +
                  " now (the BBS writes it for each call)");
    return;
  }
  std::string directory = node.dropDirectory;
  if (directory.back() != '\\' && directory.back() != '/') directory += '\\';
  // Of several matches, as DORINFO*.DEF can give, only the first is tried.
  pc::dos::File dropFile;
  // The door opens it for writing too: one it may not write counts as missing.
  if (const int error = dropFile.Open(directory + found.front(), pc::dos::OpenMode::kReadWrite);
      error != pc::dos::error::kNone) {
    findings.Problem("the drop file " + directory + found.front() + " cannot be opened for reading and writing (" +
                         Why(error) + ")",
                     "give the door's user read and write access to it");
  }
}

void CheckDoorDirectory(pc::SetUpFindings& findings) {
  ++findings.checked;
  if (const int error = pc::dos::ProbeWritableDirectory(""); error != pc::dos::error::kNone) {
    findings.Problem("the door's directory cannot be written by this user (" + Why(error) + ")",
                     "run the door as the user that owns its directory, or give that user write access");
  }
  for (const char* index : {"volume.ans", "volume.asc"}) {
    ++findings.checked;
    if (const int error = pc::dos::ProbeReadable(index); error != pc::dos::error::kNone) {
      findings.Problem(std::string("the index screen ") + index + " cannot be read (" + Why(error) + ")",
                       "put the index of volumes callers see in the door's directory");
    }
  }
  for (const char* shared : {pc::kFlagFile, pc::kOutcomeFile}) {
    // The std::string makes this a comparison of text, not of pointers. With outcomes turned off
    // the file is neither probed nor counted.
    if (shared == std::string(pc::kOutcomeFile) && DoorOptions().NoOutcomes) continue;
    ++findings.checked;
    if (const int error = pc::dos::ProbeAppendable(shared); error != pc::dos::error::kNone) {
      findings.Problem(std::string(shared) + " cannot be appended to and locked by this user (" + Why(error) + ")",
                       "give the door's user write access to it and to the door's directory");
    }
  }
}

// With a tape.cfg that reads well, each listed volume from 1 to 20 needs its own catalogue;
// without one, a single readable DIR file is enough.
void CheckCatalogues(pc::SetUpFindings& findings) {
  const pc::TapeConfig tapes = pc::ReadTapeConfig();
  ++findings.checked;
  if (tapes.error != pc::dos::error::kNone) {
    bool any = false;
    // Stops at the first readable catalogue: with only DIR3 present, DIR1 and DIR2 fail, DIR3
    // succeeds and nothing is reported.
    for (int volume = 1; volume <= kHighestVolume && !any; ++volume) {
      any = pc::dos::ProbeReadable("DIR" + std::to_string(volume)) == pc::dos::error::kNone;
    }
    if (!any) findings.Problem("no catalogue DIR1 to DIR20 and no tape.cfg", "list the volumes in tape.cfg and make "
                                                                             "each one's catalogue with TAPE catalog");
    return;
  }
  for (const pc::ListedVolume& volume : tapes.volumes) {
    // Numbers outside the range are passed over without a finding: of volumes 3 and 25, only DIR3
    // is probed.
    if (volume.number < 1 || volume.number > kHighestVolume) continue;
    const std::string catalogue = "DIR" + std::to_string(volume.number);
    ++findings.checked;
    if (const int error = pc::dos::ProbeReadable(catalogue); error != pc::dos::error::kNone) {
      findings.Problem("the catalogue " + catalogue + " of volume " + std::to_string(volume.number) +
                           " cannot be read (" + Why(error) + ")",
                       "make it: TAPE catalog /V=" + std::to_string(volume.number) + " /O=" + catalogue);
    }
  }
}

}  // namespace

pc::SetUpFindings CheckDoorSetUp() {
  pc::SetUpFindings findings;
  // Must run first, as its result steers CheckDropFiles; the two checks after that depend on
  // neither.
  const NodeSetUp node = CheckConfigFile(findings);
  CheckDropFiles(node, findings);
  CheckDoorDirectory(findings);
  CheckCatalogues(findings);
  return findings;
}

int RunDoorCheck(std::ostream& out) { return pc::ReportFindings("reeltrove --check", CheckDoorSetUp(), out); }

}  // namespace reeltrove
