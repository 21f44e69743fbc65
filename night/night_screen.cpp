/*
 * Draws the night runner's screens in a blue window on a black text console. The routines share
 * the console's one text attribute and its cursor, so a colour holds for whatever is written after
 * it, by the next routine too. SetUpScreen has to come first, as it makes the window the others
 * write in; RestoreColours comes last.
 */
#include "night/night_screen.h"

#include <cstdint>
#include <string>

#include "pc/clock/clock.h"
#include "pc/dos/dos_file.h"
#include "pc/machine/machine.h"
#include "pc/screen/console.h"
#include "pc/screen/pc_colour.h"
#include "pc/screen/video.h"

namespace dusktrove {

namespace {

namespace colour = pc::colour;
constexpr std::uint8_t kBlinkingRed = colour::kBlink | colour::kRed;

constexpr std::uint8_t kForegroundAndBlinkBits = pc::kTextColourBits | pc::kBlinkBit;

constexpr int kWindowLeft = 20;
constexpr int kWindowTop = 7;
constexpr int kWindowRight = 65;
constexpr int kWindowBottom = 20;
constexpr int kBlankRowsBeforeNothingToDo = 4;
constexpr std::uint32_t kMessagePauseMs = 1000;

// The text colour (0 to 15, plus 128 to blink), keeping the background.
void TextColor(std::uint8_t colourNumber) {
  // Only the background bits are kept, so an earlier blink goes out too: blinking red on blue,
  // 0x94, becomes 0x12 when green is set.
  const auto background = static_cast<std::uint8_t>(pc::console::TextAttr() & pc::kBackgroundBits);
  pc::console::SetTextAttr(static_cast<std::uint8_t>(background | (colourNumber & kForegroundAndBlinkBits)));
}

// The background colour (0 to 7), keeping the text colour and blink.
void TextBackground(std::uint8_t colourNumber) {
  const auto foreground = static_cast<std::uint8_t>(pc::console::TextAttr() & kForegroundAndBlinkBits);
  // Masked before the shift, so that surplus bits of the number cannot spill over into the blink
  // bit.
  pc::console::SetTextAttr(static_cast<std::uint8_t>(foreground | ((colourNumber & pc::kColourBits) << pc::kBackgroundShift)));
}

void WriteLine(std::string_view text) {
  pc::console::Write(text);
  pc::console::Write("\r\n");
}

// A labelled row of the request screen: the label in white, the value in yellow.
void WriteField(std::string_view label, std::string_view value) {
  TextColor(colour::kWhite);
  pc::console::Write(label);
  TextColor(colour::kYellow);
  WriteLine(value);
}

}  // namespace

// The first clear runs under black before the window is set, the second under blue after it; in
// another order the blue would not be confined to the window.
void SetUpScreen() {
  TextBackground(colour::kBlack);
  pc::console::ClrScr();
  TextBackground(colour::kBlue);
  pc::console::Window(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom);
  pc::console::ClrScr();
}

// Writes 12 rows into a window of 14, which leaves room for the completion line below. Blinking
// red stays in force afterwards.
void ShowRequestScreen(const pc::FlagRecord& record, const NightConfig& config) {
  const bool single = SingleVolumeMode(config);
  pc::console::ClrScr();
  TextColor(colour::kMagenta);
  WriteLine(" ");
  WriteLine("        DuskTrove v 4.2 for ReelTrove ");
  TextColor(colour::kWhite);
  WriteLine(" ");
  WriteField(" Processing File -> ", record.FileName);
  WriteField(" Volume ----------> ", record.Volume);
  WriteField(" User Requested --> ", record.UserName);
  WriteField(" Source Path -----> ", config.SourcePath);
  WriteField(" Target Path -----> ", config.TargetPath);
  TextColor(colour::kYellow);
  WriteLine(" ");
  TextColor(colour::kRed);
  WriteLine(single ? "          Single volume Mode Active" : "          Multi-Volume Mode Active ");
  WriteLine(" ");
  TextColor(kBlinkingRed);
  WriteLine(single ? "       Restoring File.... Please Wait" : "      Restoring File....... Please Wait");
}

void ShowCompletion() {
  TextColor(colour::kGreen);
  WriteLine("Run Completed!!");
}

// Sets no colour of its own, so the message takes the one in force. The pause of one second keeps
// it readable before the run goes on to its end.
void ShowNothingToDo() {
  pc::console::ClrScr();
  for (int row = 0; row < kBlankRowsBeforeNothingToDo; ++row) WriteLine(" ");
  WriteLine("             Nothing To Do!!!!");
  pc::Delay(kMessagePauseMs);
}

void ShowUnreadableQueue(std::string_view fileName, int dosError) {
  TextColor(colour::kRed);
  WriteLine(" ");
  WriteLine(" Cannot read " + std::string(fileName) + " (DOS error " + std::to_string(dosError) + ")");
  const std::string reason = pc::dos::LastErrorReason();
  if (!reason.empty()) WriteLine(" " + reason);
  WriteLine(" It is left as it is.");
  pc::Delay(kMessagePauseMs);
}

// The two calls together replace the whole attribute, blink included; nothing is cleared, so the
// last screen stays.
void RestoreColours() {
  TextBackground(colour::kBlack);
  TextColor(colour::kWhite);
}

}  // namespace dusktrove
