// "tape.cfg" as the sysop wrote it, with two volumes in the directory (a tar and a gzip-compressed
// tar): TAPE lists volumes 1 and 2 and restores a member of each. What it restores is the member.
#include <filesystem>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/scratch_directory.h"
#include "fuzz/support/tape_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string table = fuzz::WholeInput(data, size);
  if (fuzz::NamesSystemPath(table)) return 0;
  const fuzz::ScratchRun scratch;
  fuzz::WriteFile("tape.cfg", table);
  fuzz::WriteFile("VOL1.TAR", fuzz::SampleVolume(false));
  fuzz::WriteFile("VOL2.TGZ", fuzz::SampleVolume(true));
  for (const std::string volume : {"1", "2"}) {
    fuzz::RunTape({"catalog", "/V=" + volume});
    const fuzz::TapeRun restore = fuzz::RunTape({"restore", "GAMES\\A.TXT", "RESTORED.TXT", "/V=" + volume});
    if (restore.exitCode == 0) {
      const std::string restored = fuzz::ReadFile("RESTORED.TXT");
      fuzz::Expect(restored == fuzz::LastContentOf("GAMES/A.TXT"), "a restore that succeeds gives the member");
    }
    fuzz::ExpectOnlyFiles({"tape.cfg", "VOL1.TAR", "VOL2.TGZ", "RESTORED.TXT"});
    std::filesystem::remove("RESTORED.TXT");
  }
  return 0;
}
