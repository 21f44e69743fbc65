// PCBOARD.SYS (its first part) and USERS (its second) as PCBoard left them in the node's
// directory, read by the door's start-up and used by the whole call that follows it.
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/programs.h"
#include "fuzz/support/scratch_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchRun scratch;
  const std::vector<std::string> parts = fuzz::SplitInput(data, size, 2);
  fuzz::RunDoorOnNode("PCB", {{"PCBOARD.SYS", parts[0]}, {"USERS", parts[1]}});
  return 0;
}
