#include "door/io/status_line.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "door/call_time.h"
#include "door/caller_info.h"
#include "door/door_call.h"
#include "pc/process/process.h"
#include "pc/screen/console.h"
#include "pc/screen/video.h"

namespace reeltrove {

namespace {

namespace console = pc::console;

constexpr std::uint16_t kCursorShapeUnread = DoorCall::kCursorShapeUnread;
constexpr int kTextWindowBottom = 23;
constexpr int kStatusTop = 24;
constexpr int kStatusBottom = 25;
constexpr std::string_view kRootWarning = "[ROOT]";

constexpr int kNoticeColumn = 2;
constexpr std::size_t kNoticeWidth = 63;  // up to the time left
// The time left has three columns before the row's end: a board's 1440 minutes show as 999.
constexpr int kMostMinutesShown = 999;

std::uint16_t& SavedCursorShape = TheCall.savedCursorShape;
std::string& StatusNotice = TheCall.statusNotice;  // shown until the sysop has seen the rows switch to the legend

void RememberCursorShape() {
  if (SavedCursorShape == kCursorShapeUnread) SavedCursorShape = pc::GetCursorShape();
}

void WriteAt(int column, int row, std::string_view text) {
  console::GotoXY(column, row);
  console::Write(text);
}

// Right-aligned in three columns, more when the number needs them.
std::string Width3(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d", number);
  return text;
}

int Centred(int centre, const std::string& text) { return centre - static_cast<int>(text.size() / 2); }

void DrawCallerDetails() {
  const int used = MinutesUsed();
  WriteAt(2, 1, CallerInfo.UserName + " ");
  WriteAt(Centred(40, CallerInfo.DoorTitle), 1, CallerInfo.DoorTitle);
  WriteAt(66, 1, "Time On  : " + Width3(used));
  if (StatusNotice.empty()) {
    WriteAt(2, 2, "Security Level: " + std::to_string(CallerInfo.SecurityLevel));
    WriteAt(33, 2, "[HOME] For Help");
    const std::string speed =
        RemoteCall() ? "(" + std::to_string(CallerInfo.BaudRate) + ")" : std::string("(LOCAL)");
    WriteAt(Centred(55, speed), 2, speed);
  } else {
    std::string notice = StatusNotice.substr(0, kNoticeWidth);
    notice.resize(kNoticeWidth, ' ');  // over whatever the row showed before
    WriteAt(kNoticeColumn, 2, notice);
  }
  WriteAt(66, 2, "Time Left :" + Width3(std::min<int>(CallerInfo.MinutesLeft - used, kMostMinutesShown)));
}

// Both layouts carry it while the door runs as root, in the gap before their second column; a
// notice on the caller's details has the row to itself while it is shown.
void DrawRootWarning() {
  const bool noticeShown = !CallerInfo.SysopHelpShown && !StatusNotice.empty();
  if (pc::RunsAsSuperuser() && !noticeShown) WriteAt(24, 2, kRootWarning);
}

// The keys that act; Alt-D only while it may start the command interpreter.
void DrawKeyLegend() {
  WriteAt(2, 1, "[F6] Take 5 Minutes");
  if (!DoorOptions().NoShell) WriteAt(30, 1, "[ALT]+[D] Drop To DOS");
  WriteAt(65, 1, "[F9] Quit Door");
  WriteAt(2, 2, "[F7] Give 5 Minutes");
  WriteAt(30, 2, "[F10] Chat Mode");
}

// The cursor hidden while the status rows are drawn, its shape remembered.
void HideCursor() {
  RememberCursorShape();
  pc::SetCursorShape(pc::kHiddenCursorShape);
}

// The cursor shown again in the shape it had.
void ShowCursor() {
  RememberCursorShape();
  pc::SetCursorShape(SavedCursorShape);
}

}  // namespace

void DrawStatusLine(bool clearFirst) {
  if (!CallerInfo.StatusLineOn) return;
  HideCursor();
  const int column = console::WhereX();
  const int row = console::WhereY();
  const std::uint8_t attribute = console::TextAttr();

  console::Window(1, kStatusTop, 80, kStatusBottom);
  console::SetTextAttr(kStatusAttribute);
  if (clearFirst) console::ClrScr();
  if (CallerInfo.SysopHelpShown) {
    DrawKeyLegend();
  } else {
    DrawCallerDetails();
  }
  DrawRootWarning();

  console::Window(1, 1, 80, kTextWindowBottom);
  console::GotoXY(column, row);
  console::SetTextAttr(attribute);
  ShowCursor();
}

void ShowStatusNotice(std::string_view text) {
  StatusNotice = text;
  DrawStatusLine(false);
}

void StatusNoticeSeen() {
  if (!CallerInfo.SysopHelpShown) StatusNotice.clear();
}

}  // namespace reeltrove
