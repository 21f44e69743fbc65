/*
 * Picks the DORINFO file name by trying candidates in turn, with the --drop-file path and the node
 * taken from DoorOptions(). The node's own file and DORINFO1.DEF must pass FileExists, so a
 * read-only one is passed over. The result is only a name: ReadDorinfo opens it, or fails on it.
 */
#include "door/setup/dorinfo_name.h"

#include <vector>

#include "door/caller_info.h"
#include "door/setup/door_options.h"
#include "door/setup/drop_file.h"
#include "door/setup/file_exists.h"
#include "door/upper_case.h"
#include "pc/dos/find_files.h"

namespace reeltrove {

namespace {

constexpr std::string_view kFirstNodeName = "DORINFO1.DEF";
constexpr std::string_view kAnyOneNodeName = "DORINFO?.DEF";

std::string NodeFileName(std::string_view node) { return "DORINFO" + std::string(node) + ".DEF"; }

bool InDropDirectory(std::string_view name) { return FileExists(CallerInfo.DropFilePath + std::string(name)); }

// The one DORINFO?.DEF in the drop-file directory; several are named to the sysop, and none taken.
std::string TheOnlyNodeFile() {
  const std::vector<std::string> found = pc::dos::FindFiles(CallerInfo.DropFilePath, kAnyOneNodeName);
  if (found.size() == 1) return UpperCase(found.front());
  if (found.size() > 1) {
    std::string names;
    for (const std::string& name : found) names += (names.empty() ? "" : ", ") + name;
    NoteDropFileProblem("several RBBS drop files in " + DropFileHostPath("") + " (" + names +
                        "): name the node with --node N");
  }
  return "";
}

}  // namespace

std::string DorinfoFileName() {
  const std::string& dropFile = DoorOptions().DropFile;
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name;
  // /bbs/dorinfo2.def gives DORINFO2.DEF.
  if (!dropFile.empty()) return UpperCase(dropFile.substr(dropFile.rfind('/') + 1));
  const std::string& node = DoorOptions().Node;
  if (!node.empty() && InDropDirectory(NodeFileName(node))) return NodeFileName(node);
  if (InDropDirectory(kFirstNodeName)) return std::string(kFirstNodeName);
  // A named node stops here: the search below could pick up another node's call.
  if (!node.empty()) return NodeFileName(node);
  const std::string only = TheOnlyNodeFile();
  return only.empty() ? std::string(kFirstNodeName) : only;
}

}  // namespace reeltrove
