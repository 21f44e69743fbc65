#pragma once
// TAPE run in the current directory as the night runner runs it, on volumes the targets make,
// and what must hold of the directory afterwards.
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// One member of a volume a target makes.
struct VolumeMember {
  std::string name;
  std::string content;
};

// The members of the volumes the targets make: regular files, one of them twice (the later wins).
const std::vector<VolumeMember>& SampleMembers();

// The content a restore of the member must give: its last occurrence's.
std::string LastContentOf(const std::string& name);

// True when the content is that of one of the member's occurrences: an index may name any of
// them (the last, unless it was edited), but never bytes that are no occurrence's.
bool IsContentOf(const std::string& name, const std::string& content);

// The bytes of a volume of the sample members: a pax tar, gzip-compressed when asked.
std::string SampleVolume(bool gzip);

struct TapeRun {
  int exitCode = 0;
  std::string out;
  std::string err;
};

// Runs TAPE with its arguments.
TapeRun RunTape(const std::vector<std::string>& arguments);

// Ends the run as a crash when anything but the files given (and what TAPE keeps: its history,
// the volumes' indexes and access points) lies in the current directory's tree: a file half
// written, or one put outside its target.
void ExpectOnlyFiles(const std::vector<std::string>& allowed);

// Restores each member of the volume (volume 1) to "OUT.DAT" and ends the run as a crash when a
// restore that succeeds gives bytes that are no occurrence of the member, or leaves anything but
// the volume, its tape.cfg and the restored file behind.
void ExpectRestoresSound(const std::string& volume, const std::vector<std::string>& members);

// True when the text names a device or system tree, which a target does not let TAPE read.
bool NamesSystemPath(const std::string& text);

}  // namespace fuzz
