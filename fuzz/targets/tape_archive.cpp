// TAPE on a malformed volume: restored by walking it, listed as a catalogue (which keeps its index
// and access points), then restored again through them. Nothing is written outside the target, no
// temporary file is left, a failed restore leaves no target, and the two restores agree.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/scratch_directory.h"
#include "fuzz/support/tape_runs.h"

namespace {

constexpr char kTarget[] = "RESTORED/OUT.DAT";

// The first name of a catalogue's lines, or a name no volume holds.
std::string FirstListedName(const std::string& catalogue) {
  const std::string name = catalogue.substr(0, catalogue.find(' '));
  return name.empty() || name.find_first_of("\r\n") != std::string::npos ? "A.TXT" : name;
}

// Each catalogue line is one CR LF line whose name columns hold a name a caller can type: the door
// takes the first 12 columns as the file name, and the night run passes it on a command line.
void ExpectCatalogueLines(const std::string& catalogue) {
  std::size_t start = 0;
  while (start < catalogue.size()) {
    const std::size_t end = catalogue.find("\r\n", start);
    fuzz::Expect(end != std::string::npos, "every catalogue line ends with CR LF");
    const std::string line = catalogue.substr(start, end - start);
    fuzz::Expect(line.find_first_of("\r\n") == std::string::npos, "a catalogue line holds no other line end");
    const std::string name = line.substr(0, std::min<std::size_t>(12, line.find(' ')));
    fuzz::Expect(!name.empty() && name.front() != '>', "a catalogue line begins with a name");
    for (const char c : name) fuzz::Expect(static_cast<unsigned char>(c) > ' ' && c != 0x7F, "a name holds no control character");
    start = end + 2;
  }
}

// Restores the member; its content, or nothing when the restore failed (which leaves no target).
std::optional<std::string> RestoreOnce(const std::string& source) {
  const fuzz::TapeRun run = fuzz::RunTape({"restore", source, "RESTORED\\OUT.DAT", "/V=1"});
  fuzz::ExpectOnlyFiles({"tape.cfg", "VOLUME.DAT", "RESTORED", kTarget});
  const bool restored = std::filesystem::exists(kTarget);
  fuzz::Expect(restored == (run.exitCode == 0), "a target exactly when the restore succeeded");
  if (!restored) return std::nullopt;
  std::string content = fuzz::ReadFile(kTarget);
  std::filesystem::remove(kTarget);
  return content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchRun scratch;
  fuzz::WriteFile("tape.cfg", "1 VOLUME.DAT\n");
  fuzz::WriteFile("VOLUME.DAT", fuzz::WholeInput(data, size));
  std::filesystem::create_directory("RESTORED");
  const fuzz::TapeRun catalog = fuzz::RunTape({"catalog", "/V=1"});
  fuzz::ExpectOnlyFiles({"tape.cfg", "VOLUME.DAT", "RESTORED"});
  ExpectCatalogueLines(catalog.out);
  // The catalogue's lines name members by their base name; a restore names the whole path.
  std::filesystem::remove("tapevol1.idx");
  std::filesystem::remove("tapevol1.gzx");
  const std::string source = FirstListedName(catalog.out);
  const std::optional<std::string> walked = RestoreOnce(source);
  fuzz::RunTape({"catalog", "/V=1"});
  const std::optional<std::string> indexed = RestoreOnce(source);
  if (walked && indexed) fuzz::Expect(*walked == *indexed, "the index gives what walking the volume gives");
  return 0;
}
