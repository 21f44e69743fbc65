// A catalogue from the sysop (the first part) searched for the name a caller typed (the second),
// as the door looks up a file to restore.
#include "door/catalogue_lookup.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/programs.h"
#include "fuzz/support/scratch_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchRun scratch;
  const std::vector<std::string> parts = fuzz::SplitInput(data, size, 2);
  fuzz::WriteFile("DIR3", parts[0]);
  fuzz::RunDoorProgram([](pc::sim::SimMachine&) {},
                       [&] {
                         pc::ShortText fileName;
                         if (reeltrove::LookUpFile("DIR3", parts[1], fileName) == reeltrove::LookupOutcome::kFound) {
                           fuzz::Expect(fileName.size() <= 12, "a name found is at most 12 characters");
                         }
                       });
  return 0;
}
