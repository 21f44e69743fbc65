/*
 * Reads a text drop file line by line into the caller's fields and builds the messages for when
 * that fails. The constructor tests and opens the file and checks its length; the field calls must
 * then follow the file's line order, since each consumes input; Finish comes last, as a failed
 * read is reported only there. A failure goes to the sysop with the host path first, then to
 * StartupFailure, which does not return.
 */
#include "door/setup/drop_file.h"

#include "door/caller_info.h"
#include "door/setup/file_exists.h"
#include "door/setup/startup_failure.h"
#include "door/upper_case.h"
#include "pc/dos/dos_file.h"
#include "pc/log/log_report.h"
#include "pc/log/system_log.h"

namespace reeltrove {

namespace {

constexpr std::size_t kPortDigitIndex = 3;  // the 1 of COM1:

std::string ShownPath(std::string_view shownName) {
  return UpperCase(CallerInfo.DropFilePath) + std::string(shownName);
}

// The low 16 bits of a number, as a 16-bit field stores it.
std::int16_t Low16(std::int32_t number) {
  // Going through the unsigned type keeps the bit pattern: 70000 becomes 4464 and 40000 becomes
  // -25536.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(number));
}

// Ends the door with a drop file's failure, first telling the sysop where the file was looked for.
[[noreturn]] void DropFileFailure(const std::string& message, const TextDropFile& file, std::string_view what) {
  NoteDropFileProblem(std::string(file.shownName) + " " + std::string(what) + ": " + DropFileHostPath(file.openName));
  StartupFailure(message);
}

}  // namespace

std::string NotFoundMessage(std::string_view shownName) {
  return std::string(1, kMessageMark) + " ERROR: " + ShownPath(shownName) + " not found!";
}

std::string CannotOpenMessage(std::string_view shownName) {
  return std::string(1, kMessageMark) + " ERROR opening file:  " + ShownPath(shownName) + "!";
}

std::string ReadFailureMessage(std::string_view beginning, std::string_view shownName, std::string_view ending) {
  return std::string(1, kMessageMark) + std::string(beginning) + ShownPath(shownName) + std::string(ending);
}

std::string DropFileHostPath(std::string_view name) {
  return pc::dos::HostPath(CallerInfo.DropFilePath + std::string(name));
}

void NoteDropFileProblem(std::string_view problem) {
  const std::string line = "reeltrove: " + std::string(problem);
  pc::ReportToStderr(line);
  pc::SystemLog(pc::LogPriority::kWarning, line);
}

// Keeps a reference to file, not a copy, so the description and the text its views point at must
// outlive the reader; Finish still uses them.
TextDropFileReader::TextDropFileReader(const TextDropFile& file) : file_(file) {
  const std::string& path = CallerInfo.DropFilePath;
  // The test opens the file for writing too, so a read-only file ends the door here as not found,
  // before the reader tries it.
  if (!FileExists(path + std::string(file.lookupName))) {
    DropFileFailure(NotFoundMessage(file.shownName), file, "not found or read-only");
  }
  if (reader_.Open(path + std::string(file.openName), pc::LineEnds::kLfWhenNoCr) != pc::dos::error::kNone) {
    DropFileFailure(CannotOpenMessage(file.shownName), file, "cannot be opened");
  }
  // A file of the wrong shape is read all the same (the lines missing read as empty or 0), but the
  // call it gives puzzles a sysop who is not told why.
  const auto formatLines = static_cast<std::size_t>(file.formatLines);
  // Comes before the notice below, because a short file that must be whole ends the door here and
  // is never read.
  if (LinesInFile() < formatLines && file.wholeRequired) {
    DropFileFailure(std::string(1, kMessageMark) + " ERROR: " + ShownPath(file.shownName) + " has " +
                        std::to_string(LinesInFile()) + " lines, not " + std::to_string(formatLines) + "!",
                    file, "is short");
  }
  // A DOOR.SYS of 15 lines, where 20 are read, gets the notice and is still used; a longer file
  // passes without one.
  if (LinesInFile() < formatLines) {
    NoteDropFileProblem("the drop file " + DropFileHostPath(file.openName) + " has " +
                        std::to_string(LinesInFile()) + (LinesInFile() == 1 ? " line" : " lines") + " where " +
                        std::string(file.shownName) + " has " + std::to_string(formatLines) +
                        " that the door reads; the missing ones are read as empty or 0");
  }
}

void TextDropFileReader::Skip(int lines) {
  for (int i = 0; i < lines; ++i) reader_.SkipLine();
}

void TextDropFileReader::Text(pc::ShortText& field) {
  // Read into a local first, so that a failed read leaves the field as it was; the other field
  // calls do the same.
  pc::ShortText line;
  if (reader_.ReadLine(line)) field = line;
}

void TextDropFileReader::Number(std::int32_t& field) {
  std::int32_t number = 0;
  if (reader_.ReadNumber(number)) field = number;
}

void TextDropFileReader::Number16(std::int16_t& field) {
  std::int32_t number = 0;
  if (reader_.ReadNumber(number)) field = Low16(number);
}

// COM2: gives 2; COM0: and a bare COM both give 0, which ReadDoorSys takes as a local call.
void TextDropFileReader::PortDigit(std::int16_t& field) {
  pc::ShortText line;
  if (!reader_.ReadLine(line)) return;
  bool converted = false;
  const std::int32_t digit =
      line.size() > kPortDigitIndex ? pc::ConvertWholeText(line.substr(kPortDigitIndex, 1), &converted) : 0;
  field = Low16(digit);
}

// The comparison is exact, so a lower-case gr does not match GR and gives 0.
void TextDropFileReader::Flag(std::string_view word, std::uint8_t& field) {
  pc::ShortText line;
  if (reader_.ReadLine(line)) field = line == word ? 1 : 0;
}

void TextDropFileReader::Finish() {
  reader_.Close();
  // Asked after Close, so that one check covers a failed close as well as a failed read.
  if (reader_.TakeError() != pc::dos::error::kNone) {
    DropFileFailure(ReadFailureMessage(file_.readFailureBeginning, file_.shownName, file_.readFailureEnding), file_,
                    "could not be read (a word where a number belongs?)");
  }
}

}  // namespace reeltrove
