#include "door/setup/local_logon.h"

#include <cstdint>
#include <string>

#include "door/caller_info.h"
#include "door/setup/startup_failure.h"
#include "pc/clock/clock.h"
#include "pc/keyboard/keyboard.h"
#include "pc/program/halt.h"
#include "pc/screen/console.h"
#include "pc/text/ascii.h"

namespace reeltrove {

namespace ascii = pc::ascii;

namespace {

namespace console = pc::console;

constexpr std::uint8_t kFirstPrintable = 32;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEraseLastCharacter = "\b \b";
constexpr int kNoKeyboardExitCode = 0;

// The next key of the local keyboard; ends the door when no key can ever come.
std::uint8_t NextLocalKey() {
  while (!pc::KeyPressed()) {
    if (pc::KeyboardAtEnd()) pc::Halt(kNoKeyboardExitCode);
    pc::Idle();
  }
  return pc::ReadKey();
}

// The console's own line input: typed characters echoed, Backspace takes the last one back,
// Enter ends the line; extended keys and other control keys are dropped; at most 255 characters.
pc::ShortText LocalReadLine() {
  pc::ShortText line;
  for (;;) {
    const std::uint8_t key = NextLocalKey();
    if (key == ascii::kCarriageReturn) {
      console::Write(kLineEnd);
      return line;
    }
    if (key == 0) {
      NextLocalKey();  // the scan code of an extended key
    } else if (key == ascii::kBackspace || key == ascii::kDelete) {
      if (!line.empty()) {
        line.pop_back();
        console::Write(kEraseLastCharacter);
      }
    } else if (key >= kFirstPrintable && line.size() < pc::kShortTextMax) {
      line += static_cast<char>(key);
      console::PutChar(key);
    }
  }
}

}  // namespace

void LocalLogon() {
  console::Write(std::string(1, kMessageMark) + " Local Logon");
  console::Write(kLineEnd);
  do {
    console::Write(std::string(1, kMessageMark) + " Please enter your name: ");
    CallerInfo.UserName = LocalReadLine();
  } while (CallerInfo.UserName.empty());
}

}  // namespace reeltrove
