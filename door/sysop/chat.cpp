#include "door/sysop/chat.h"

#include <array>
#include <string>

#include "door/call_time.h"
#include "door/caller_info.h"
#include "door/door_call.h"
#include "door/io/door_input.h"
#include "door/io/door_output.h"
#include "door/io/serial_driver.h"
#include "door/sysop/screen_copy.h"
#include "door/sysop/screen_return.h"
#include "door/io/status_line.h"
#include "pc/clock/clock.h"
#include "pc/keyboard/keyboard.h"
#include "pc/program/halt.h"
#include "pc/screen/console.h"
#include "pc/screen/pc_colour.h"
#include "pc/text/ascii.h"

namespace reeltrove {

namespace ascii = pc::ascii;

namespace {

namespace console = pc::console;

constexpr int kMessageColour = pc::colour::kLightMagenta;
constexpr int kSysopColour = pc::colour::kWhite;
constexpr int kCallerColour = pc::colour::kLightCyan;

constexpr std::int32_t kStatusRefreshSeconds = 60;
constexpr std::uint32_t kEndPauseMs = 1000;

// The wrap looks at the row's columns 1-79 and breaks at the rightmost space from column 79 back to
// column 2; column 1 never counts as a break.
constexpr int kLastColumn = 80;
constexpr int kWrapColumns = 79;
constexpr int kFirstBreakColumn = 2;

ScreenCopy& ChatScreenBuffer = TheCall.chatScreen;

void WriteCharacter(std::uint8_t character) { DoorWrite(std::string(1, static_cast<char>(character))); }

// Writes one typed character to both sides; at the last column the unfinished word is moved to
// the next line.
void ChatPutChar(std::uint8_t character) {
  if (console::WhereX() != kLastColumn) {
    WriteCharacter(character);
    return;
  }
  const int row = console::CurrentWindow().top + console::WhereY() - 1;
  std::array<std::uint8_t, kWrapColumns * 2> line{};
  SaveScreenArea(1, row, kWrapColumns, row, line);

  int breakColumn = 0;
  for (int column = kWrapColumns; column >= kFirstBreakColumn && breakColumn == 0; --column) {
    if (line[static_cast<std::size_t>(column - 1) * 2] == ascii::kSpace) breakColumn = column;
  }
  if (breakColumn == 0) {  // one long word: the console's own wrap breaks it
    WriteCharacter(character);
    return;
  }

  std::string word;
  for (int column = breakColumn + 1; column <= kWrapColumns; ++column) {
    word += static_cast<char>(line[static_cast<std::size_t>(column - 1) * 2]);
  }
  for (std::size_t i = 0; i < word.size(); ++i) DoorWrite("\b \b");
  DoorWriteLn(" ");
  DoorWrite(word);
  WriteCharacter(character);
}

// Enter on either side: the line ends and one empty line follows.
void LineEndAndEmptyLine() {
  DoorWriteLn("");
  DoorWriteLn("");
}

// A typed space or backspace is written as it is; anything else goes through the word wrap.
void WriteTyped(std::uint8_t character) {
  if (character == ascii::kSpace || character == ascii::kBackspace) {
    WriteCharacter(character);
  } else {
    ChatPutChar(character);
  }
}

// One key of the sysop's; true when it was the Esc that ends the chat.
bool TakeSysopKey() {
  DoorSetColor(kSysopColour, pc::colour::kBlack);
  const std::uint8_t key = LocalReadKey();
  if (key == 0) return false;  // a sysop command was carried out, or the key was dropped
  if (key == ascii::kEscape) return true;
  if (key == ascii::kCarriageReturn) {
    LineEndAndEmptyLine();
  } else {
    WriteTyped(key);
  }
  return false;
}

// One character from the caller; the caller's Esc is written like any other character, but for a
// key without a character from a terminal of today, which is left out.
void TakeCallerCharacter() {
  const std::uint8_t character = ComReadChar();
  if (IsKeyWithoutCharacter(character)) return;
  DoorSetColor(kCallerColour, pc::colour::kBlack);
  if (character == ascii::kCarriageReturn) {
    LineEndAndEmptyLine();
  } else {
    WriteTyped(character);
  }
}

bool CallerCharacterWaiting() { return RemoteCall() && ComCharReady(); }

void RefreshStatusOncePerMinute(std::int32_t& lastRefresh) {
  if (SecondsSince(lastRefresh) > kStatusRefreshSeconds) {
    DrawStatusLine(false);
    lastRefresh = SecondsNow();
  }
}

// The chat's busy poll: at most one local key and one caller character a pass, the local key first.
void ChatUntilEscape(std::int32_t lastRefresh) {
  for (;;) {
    if (RemoteCall() && !CarrierPresent()) CallerHungUp();
    RefreshStatusOncePerMinute(lastRefresh);
    if (pc::KeyPressed() && TakeSysopKey()) return;
    if (CallerCharacterWaiting()) TakeCallerCharacter();
    if (!pc::KeyPressed() && !CallerCharacterWaiting()) pc::Idle();
  }
}

void WriteMessage(std::string_view message) {
  DoorSetColor(kMessageColour, pc::colour::kBlack);
  DoorWriteLn("");
  DoorWriteLn(message);
}

}  // namespace

void ChatMode() {
  CallerInfo.ChatActive = true;
  const std::int32_t lastRefresh = SecondsNow();
  const ScreenPlace place = RememberScreenPlace();
  SaveScreenArea(1, 1, 80, 25, ChatScreenBuffer);
  WriteMessage("Chat mode entered..........");
  DoorWriteLn("");

  ChatUntilEscape(lastRefresh);

  CallerInfo.ChatActive = false;
  WriteMessage("Chat mode ended..........");
  pc::Delay(kEndPauseMs);
  PutScreensBack(ChatScreenBuffer, place);
}

}  // namespace reeltrove
