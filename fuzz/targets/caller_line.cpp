// What a caller sends on the line, at full speed, through a whole call: the menu, the catalogue
// listings and look-ups, a restore request (appended to "flagfile") and the list of requests. The
// caller hangs up once it has all been sent.
#include "door/reeltrove.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/programs.h"
#include "fuzz/support/scratch_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchRun scratch;
  fuzz::WriteFile("node/reeltrove.cfg", "GAP\r\nnode\r\n\r\n\r\n0\r\n");
  fuzz::WriteFile("node/DOOR.SYS", "COM1:\r\n2400\r\n8\r\n1\r\n19200\r\nY\r\nY\r\nY\r\nY\r\nAda Lovelace\r\n"
                                   "London\r\n555-0100\r\n555-0199\r\nsecret\r\n110\r\n12\r\n01/02/93\r\n3600\r\n45\r\nGR\r\n");
  fuzz::WriteFile("DIR1", "GAME.ZIP      123456 01-02-93 A game\r\nNOTES.TXT       1024 03-04-93 Notes\r\n");
  fuzz::WriteFile("DIR2", "UTIL.ARJ       99999 05-06-93 A utility\r\n");
  const std::string sent = fuzz::WholeInput(data, size);
  fuzz::RunDoorProgram(
      [&](pc::sim::SimMachine& machine) {
        machine.com1.Push(sent);
        constexpr std::int64_t kSecondsAfterTheLastByte = 30;
        machine.com1.HangUpAt(machine.clock.NowMs() + (kSecondsAfterTheLastByte + static_cast<std::int64_t>(size)) * 1000);
      },
      [] { reeltrove::ReelTroveMain({"node/reeltrove.cfg"}); });
  return 0;
}
