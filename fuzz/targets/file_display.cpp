// A display file from the sysop (the first part) shown with paging to a caller with colour, and
// the keys the sysop types at the prompts (the second part).
#include "door/caller_info.h"
#include "door/io/file_display.h"
#include "door/io/serial_driver.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/programs.h"
#include "fuzz/support/scratch_directory.h"
#include "pc/clock/clock.h"
#include "pc/screen/console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchRun scratch;
  const std::vector<std::string> parts = fuzz::SplitInput(data, size, 2);
  fuzz::WriteFile("SHOWN.ANS", parts[0]);
  fuzz::RunDoorProgram(
      [&](pc::sim::SimMachine& machine) {
        machine.keyboard.Type(parts[1]);
        machine.com1.HangUpAt(machine.clock.NowMs() + 600 * 1000LL);
      },
      [] {
        reeltrove::CallerRecord& caller = reeltrove::CallerInfo;
        caller.BaudRate = 2400;
        caller.ComPort = 1;
        caller.GraphicsMode = 1;
        const pc::TimeOfDay now = pc::GetTime();
        caller.StartHour = now.hour;
        caller.StartMinute = now.minute;
        caller.StartSecond = now.second;
        reeltrove::ComOpen(1);
        pc::console::Window(1, 1, 80, 23);
        reeltrove::DoorShowFile("SHOWN.ANS", true);
      });
  return 0;
}
