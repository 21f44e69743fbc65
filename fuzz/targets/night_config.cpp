// The night runner's "dusktrov.cfg" (its first part) with a queue of requests (its second): the
// paths it puts around each file name and the mode it selects, in a whole night run.
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/programs.h"
#include "fuzz/support/scratch_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchRun scratch;
  const std::vector<std::string> parts = fuzz::SplitInput(data, size, 2);
  fuzz::WriteFile("dusktrov.cfg", parts[0]);
  fuzz::WriteFile("flagfile", parts[1]);
  fuzz::RunNightRunner();
  return 0;
}
