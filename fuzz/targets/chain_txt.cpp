// CHAIN.TXT as WWIV left it in the node's directory, read by the door's start-up and used by the
// whole call that follows it.
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/programs.h"
#include "fuzz/support/scratch_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchRun scratch;
  fuzz::RunDoorOnNode("WWIV", {{"CHAIN.TXT", fuzz::WholeInput(data, size)}});
  return 0;
}
