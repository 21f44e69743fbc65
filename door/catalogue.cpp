#include "door/catalogue.h"

#include "door/caller_info.h"
#include "door/catalogue_lookup.h"
#include "door/door_call.h"
#include "door/flag_queue.h"
#include "door/io/door_input.h"
#include "door/io/door_output.h"
#include "door/io/file_display.h"
#include "door/io/line_input.h"
#include "door/io/status_line.h"
#include "door/volume_keys.h"
#include "pc/clock/clock.h"
#include "pc/dos/dos_file.h"
#include "pc/log/system_log.h"
#include "pc/screen/console.h"
#include "pc/screen/pc_colour.h"

namespace reeltrove {

namespace colour = pc::colour;

pc::ShortText& SelectedVolume = TheCall.selectedVolume;

namespace {

constexpr std::uint32_t kInvalidPauseMs = 1500;
constexpr std::uint32_t kMessagePauseMs = 1000;
constexpr std::string_view kColourIndex = "volume.ans";
constexpr std::string_view kPlainIndex = "volume.asc";

// Q leaves the volume browser for the menu.
bool IsQuitKey(std::uint8_t key) { return key == 'Q' || key == 'q'; }
// N turns a request down; every other key confirms it.
bool IsNoKey(std::uint8_t key) { return key == 'N' || key == 'n'; }

// No catalogue to search, or a name that cannot be a file name: blinking on red, then a pause.
void ShowInvalidSelection() {
  DoorSetColor(colour::kLightGrey, colour::kLightRed);
  DoorWriteLn("*INVALID SELECTION*");
  DoorSetColor(colour::kLightGrey, colour::kBlack);
  pc::Delay(kInvalidPauseMs);
}

// No line of the catalogue begins with the name.
void ShowNotFound() {
  DoorWriteLn(" ");
  DoorSetColor(colour::kRed, colour::kBlack);
  DoorWriteLn("File Not Found in Directory");
  pc::Delay(kMessagePauseMs);
}

// What the volume, file and caller of a request are, for the system log.
std::string Describe(const FlagRecord& request) {
  return "volume " + request.Volume + " file \"" + request.FileName + "\" for " + request.UserName;
}

// Records a confirmed request. One that cannot be recorded is told to the caller, on the sysop's
// status row and in the system log, with the reason.
void FlagRequest(const FlagRecord& request) {
  const int error = AppendFlagRecord(kFlagFile, request);
  if (error == pc::dos::error::kNone) {
    pc::SystemLog(pc::LogPriority::kInfo, "request recorded: " + Describe(request));
    return;
  }
  const std::string reason = pc::dos::LastErrorReason().empty() ? pc::dos::DescribeError(error) : pc::dos::LastErrorReason();
  pc::SystemLog(pc::LogPriority::kError, "request NOT recorded (" + std::string(kFlagFile) + ": " +
                                             pc::dos::DescribeError(error) + "): " + Describe(request));
  ShowStatusNotice("Request NOT recorded: " + std::string(kFlagFile) + ": " + reason);
  DoorWriteLn(" ");
  DoorSetColor(colour::kRed, colour::kBlack);
  DoorWriteLn("Sorry -- Unable to add File to Flag list");
  pc::Delay(kMessagePauseMs);
}

// Tells both sides the file is found, shows its name to the sysop alone, and records the request
// unless the caller says N.
void ConfirmAndFlag(const pc::ShortText& fileName) {
  DoorWriteLn(" ");
  DoorSetColor(colour::kRed, colour::kBlack);
  DoorWriteLn("File Found -- Adding to Flag list");
  pc::console::Write(fileName);
  pc::console::Write("\r\n");
  pc::Delay(kMessagePauseMs);
  DoorSetColor(colour::kYellow, colour::kBlack);
  DoorWrite("Are you Sure you wanna Flag this File (Y/N)");
  if (IsNoKey(DoorReadKey())) return;
  FlagRequest(FlagRecord{pc::ShortText(VolumeNumberOf(SelectedVolume)), fileName, CallerInfo.UserName});
}

}  // namespace

void ViewTapeVolumes() {
  for (;;) {
    DoorClearScreen();
    DoorSetColor(colour::kLightGrey, colour::kBlack);
    DoorShowFile(CallerInfo.GraphicsMode != 0 ? kColourIndex : kPlainIndex, true);
    DoorWrite(" ");
    DoorSetColor(colour::kGreen, colour::kBlack);
    DoorWrite("(Q to Quit) Select Volume ->");
    const std::uint8_t key = DoorReadKey();
    DoorWriteLn(" ");
    if (const VolumeKey* volume = FindVolumeKey(key)) DoorShowFile(volume->shownFile, true);
    if (IsQuitKey(key)) return;
    DoorWriteLn(" ");
    DoorWrite("Press ANY key to continue");
    DoorReadKey();
  }
}

void RestoreFile() {
  DoorWriteLn(" ");
  DoorWrite("Select Volume -> ");
  if (const VolumeKey* volume = FindVolumeKey(DoorReadKey())) SelectedVolume = volume->catalogue;
  DoorWriteLn(" ");
  DoorWrite("Input FULL Filaname ->");
  DoorSetColor(colour::kMagenta, colour::kBlack);
  pc::ShortText typedName;
  DoorReadLine(typedName);
  pc::ShortText fileName;
  switch (LookUpFile(SelectedVolume, typedName, fileName)) {
    case LookupOutcome::kInvalid: ShowInvalidSelection(); break;
    case LookupOutcome::kNotFound: ShowNotFound(); break;
    case LookupOutcome::kFound: ConfirmAndFlag(fileName); break;
  }
}

void ViewFlaggedFiles() {
  DoorWriteLn(" ");
  DoorSetColor(colour::kLightGrey, colour::kBlack);
  DoorShowFile(kFlagFile, true);
  DoorSetColor(colour::kBlue, colour::kBlack);
  DoorWrite("Press any Key to continue");
  DoorReadKey();
}

}  // namespace reeltrove
