#include "door/io/file_display.h"

#include <string>

#include "door/io/door_input.h"
#include "door/io/door_output.h"
#include "door/upper_case.h"
#include "pc/clock/clock.h"
#include "pc/dos/text_file.h"
#include "pc/program/halt.h"
#include "pc/screen/pc_colour.h"
#include "pc/text/ascii.h"

namespace reeltrove {

namespace colour = pc::colour;

namespace ascii = pc::ascii;

namespace {

constexpr std::string_view kPagePrompt = "<S>top, <N>onstop, <ENTER> to continue";
constexpr std::string_view kEraseOneCharacter = "\b \b";

}  // namespace

PageAnswer AskAtPageEnd() {
  const int foreground = CurrentForeground();
  const int background = CurrentBackground();
  DoorSetColor(colour::kWhite, colour::kBlack);
  DoorWrite(kPagePrompt);
  DoorSetColor(foreground, background);
  for (;;) {
    const char key = static_cast<char>(DoorReadKey());
    switch (UpperCase(std::string_view(&key, 1)).front()) {
      case 'S': return PageAnswer::kStop;
      case 'N': return PageAnswer::kNonStop;
      case ascii::kCarriageReturn: return PageAnswer::kContinue;
      default: break;
    }
  }
}

void ErasePagePrompt() {
  std::string erase;
  for (std::size_t i = 0; i < kPagePrompt.size(); ++i) erase += kEraseOneCharacter;
  DoorWrite(erase);
}

namespace {

// A read error is not the caller's to see: the program ends as the run-time library ends it, once
// the lines before it have gone to the caller.
void EndOnReadError(pc::TextReader& reader, CallerLines& lines) {
  const int error = reader.TakeError();
  if (error == pc::dos::error::kNone) return;
  lines.Send();
  pc::RunError(error);
}

}  // namespace

void DoorShowFile(std::string_view fileName, bool paging) {
  pc::TextReader reader;
  if (reader.Open(fileName) != pc::dos::error::kNone) return;
  int linesOnPage = 0;
  bool nonStop = false;
  CallerLines lines;  // the caller's copy of the lines, sent in runs
  for (;;) {
    pc::ShortText line;
    reader.ReadLine(line);
    EndOnReadError(reader, lines);
    lines.WriteLn(line);
    ++linesOnPage;
    if ((nonStop || !paging) && linesOnPage >= kLinesPerPage) {
      // Nothing waits between the pages of a listing without stops: the sysop's screen is brought
      // up to date once a page, so it does not stand still while a long file goes by; at most at a
      // frame rate, since a repaint costs far more than a page of text.
      linesOnPage = 0;
      pc::RefreshDisplayAtFrameRate();
    }
    if (paging && linesOnPage >= kLinesPerPage && !nonStop) {
      linesOnPage = 0;
      lines.Send();
      const PageAnswer answer = AskAtPageEnd();
      if (answer == PageAnswer::kStop) return;
      nonStop = answer == PageAnswer::kNonStop;
      ErasePagePrompt();
    }
    const bool atEnd = reader.Eof();
    EndOnReadError(reader, lines);
    if (atEnd) {
      lines.Send();
      return;
    }
  }
}

}  // namespace reeltrove
