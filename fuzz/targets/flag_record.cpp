// The request queue as other nodes wrote it: "flagfile" (the first part), and the work file a
// killed run left (the second, when there is one) with its progress mark (the third, when there
// is one), taken over and carried out by a night run.
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/programs.h"
#include "fuzz/support/scratch_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchRun scratch;
  const std::vector<std::string> parts = fuzz::SplitInput(data, size, 3);
  fuzz::WriteFile("dusktrov.cfg", "C:\\TAPE\\\r\nC:\\RESTORED\\\r\nYES\r\n");
  fuzz::WriteFile("flagfile", parts[0]);
  if (!parts[1].empty()) fuzz::WriteFile("flagfile.run", parts[1]);
  if (!parts[2].empty()) fuzz::WriteFile("flagfile.don", parts[2]);
  fuzz::RunNightRunner();
  return 0;
}
