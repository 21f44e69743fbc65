// Arbitrary bytes into the local ANSI interpreter and the 80 x 25 cells: the first byte says how
// many bytes each write carries (1 to 16), so that sequences are also split across writes. The
// cursor must stay inside the door's text window whatever comes.
#include "door/io/ansi_interpreter.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/programs.h"
#include "pc/screen/console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::size_t kLongestWrite = 16;
  const std::size_t writeBytes = 1 + data[0] % kLongestWrite;
  const std::string text = fuzz::WholeInput(data + 1, size - 1);
  fuzz::RunDoorProgram([](pc::sim::SimMachine&) {},
                       [&] {
                         pc::console::Window(1, 1, 80, 23);
                         for (std::size_t at = 0; at < text.size(); at += writeBytes) {
                           reeltrove::LocalWrite(std::string_view(text).substr(at, writeBytes));
                           const pc::console::WindowRect window = pc::console::CurrentWindow();
                           fuzz::Expect(pc::console::WhereX() >= 1 && pc::console::WhereX() <= window.right - window.left + 1,
                                        "the cursor's column is inside the window");
                           fuzz::Expect(pc::console::WhereY() >= 1 && pc::console::WhereY() <= window.bottom - window.top + 1,
                                        "the cursor's row is inside the window");
                         }
                       });
  return 0;
}
