// The door's configuration file (its first part), naming a BBS type and the drop-file directory,
// with a DOOR.SYS (its second part) in "node": the command line the BBS gives, then the call.
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/programs.h"
#include "fuzz/support/scratch_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchRun scratch;
  const std::vector<std::string> parts = fuzz::SplitInput(data, size, 2);
  fuzz::WriteFile("reeltrove.cfg", parts[0]);
  fuzz::WriteFile("node/DOOR.SYS", parts[1]);
  constexpr int kSecondsOfCall = 5;
  fuzz::RunWholeDoor({"reeltrove.cfg"}, kSecondsOfCall);
  return 0;
}
