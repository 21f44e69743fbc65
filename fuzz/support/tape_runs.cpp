/*
 * Builds sample tar volumes in memory, runs TAPE inside this process and checks what it leaves
 * behind. The volumes and the checks both draw on SampleMembers, so a change to that list reaches
 * both. ExpectRestoresSound joins the steps: it restores through RunTape, compares through
 * IsContentOf and inspects the directory through ExpectOnlyFiles. It expects the caller to have
 * put the volume and tape.cfg in the current directory.
 */
#include "fuzz/support/tape_runs.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/scratch_directory.h"
#include "tape/tape.h"

namespace fuzz {

namespace {

// Collects what libarchive writes.
la_ssize_t AppendToString(archive*, void* bytes, const void* buffer, size_t length) {
  static_cast<std::string*>(bytes)->append(static_cast<const char*>(buffer), length);
  // Returning the full length tells libarchive that the whole buffer was taken.
  return static_cast<la_ssize_t>(length);
}

std::string MakeVolume(bool gzip) {
  std::string bytes;
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  if (gzip) archive_write_add_filter_gzip(a);
  // A last block of 1 byte means that the output is not padded to a full block.
  archive_write_set_bytes_in_last_block(a, 1);
  archive_write_open(a, &bytes, nullptr, AppendToString, nullptr);
  for (const VolumeMember& member : SampleMembers()) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_mtime(entry, 1700000000, 0);
    // The size goes into the member's header, so it must be set before archive_write_header.
    archive_entry_set_size(entry, static_cast<la_int64_t>(member.content.size()));
    archive_write_header(a, entry);
    archive_write_data(a, member.content.data(), member.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return bytes;
}

// A text of the given length that compresses poorly enough to span several access points.
std::string Varied(std::size_t length, unsigned seed) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Taken from the higher bits, as the low bits of such a generator repeat in short cycles; the
    // same seed always gives the same text.
    text += static_cast<char>('a' + (seed >> 16) % 26);
  }
  return text;
}

}  // namespace

const std::vector<VolumeMember>& SampleMembers() {
  // The two GAMES/A.TXT members differ in content, so a check can tell which of them was restored.
  static const std::vector<VolumeMember> members = {
      {"GAMES/A.TXT", "the first A.TXT\r\n"},
      {"GAMES/B.ZIP", Varied(20000, 1)},
      {"UTILS/C.ARJ", Varied(9000, 2)},
      {"GAMES/A.TXT", "the later A.TXT wins\r\n"},
  };
  return members;
}

std::string LastContentOf(const std::string& name) {
  std::string content;
  for (const VolumeMember& member : SampleMembers()) {
    // No early exit: a later match overwrites an earlier one, and an unknown name gives an empty
    // string.
    if (member.name == name) content = member.content;
  }
  return content;
}

bool IsContentOf(const std::string& name, const std::string& content) {
  for (const VolumeMember& member : SampleMembers()) {
    if (member.name == name && member.content == content) return true;
  }
  return false;
}

std::string SampleVolume(bool gzip) {
  // Both volumes are built on the first call, whichever is asked for, and later calls copy them.
  static const std::string plain = MakeVolume(false);
  static const std::string compressed = MakeVolume(true);
  return gzip ? compressed : plain;
}

TapeRun RunTape(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  TapeRun run;
  run.exitCode = tape::TapeMain(arguments, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

void ExpectOnlyFiles(const std::vector<std::string>& allowed) {
  for (const std::string& name : ListTree(std::filesystem::current_path())) {
    // Names are relative to the top directory, so "tapevol1.idx" passes but "sub/tapevol1.idx"
    // does not.
    const bool kept = name == "tapehist.log" || (name.starts_with("tapevol") && (name.ends_with(".idx") || name.ends_with(".gzx")));
    const bool known = std::find(allowed.begin(), allowed.end(), name) != allowed.end();
    Expect(kept || known, "nothing but the volumes, the target and TAPE's own files lies in the directory: " + name);
  }
}

void ExpectRestoresSound(const std::string& volume, const std::vector<std::string>& members) {
  for (const std::string& member : members) {
    const TapeRun run = RunTape({"restore", member, "OUT.DAT", "/V=1"});
    // A restore may fail on a damaged volume; only exit code 0 promises right bytes, while the
    // directory is checked either way.
    if (run.exitCode == 0) {
      Expect(IsContentOf(member, ReadFile("OUT.DAT")), "a restore that succeeds gives the member");
    }
    ExpectOnlyFiles({"tape.cfg", volume, "OUT.DAT"});
    // Otherwise the next member's check could read this one's bytes.
    std::filesystem::remove("OUT.DAT");
  }
}

bool NamesSystemPath(const std::string& text) {
  for (const char* tree : {"/dev", "/proc", "/sys", "/run"}) {
    // Matches anywhere in the text, so "/devices" counts too.
    if (text.find(tree) != std::string::npos) return true;
  }
  return false;
}

}  // namespace fuzz
