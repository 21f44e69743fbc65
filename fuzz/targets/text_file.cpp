// The run-time library's text-file reader on any file (the first part), read as a program of
// reads (the second part) asks: each byte picks a line, a skipped line, a number, an end test or
// taking the error. A line never holds more than 255 characters.
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/scratch_directory.h"
#include "pc/dos/text_file.h"
#include "pc/text/short_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchRun scratch;
  const std::vector<std::string> parts = fuzz::SplitInput(data, size, 2);
  fuzz::WriteFile("TEXT.DAT", parts[0]);
  pc::TextReader reader;
  if (reader.Open("text.dat") != 0) return 0;
  const std::string reads = parts[1].empty() ? std::string(64, '\0') : parts[1];
  for (const char read : reads) {
    switch (static_cast<unsigned char>(read) % 5) {
      case 0: {
        pc::ShortText line;
        reader.ReadLine(line);
        fuzz::Expect(line.size() <= 255, "a line holds at most 255 characters");
        break;
      }
      case 1: reader.SkipLine(); break;
      case 2: {
        std::int32_t number = 0;
        reader.ReadNumber(number);
        break;
      }
      case 3: reader.Eof(); break;
      case 4: reader.TakeError(); break;
    }
  }
  reader.Close();
  return 0;
}
