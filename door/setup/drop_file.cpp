#include "door/setup/drop_file.h"

#include "door/caller_info.h"
#include "door/setup/file_exists.h"
#include "door/setup/startup_failure.h"
#include "door/upper_case.h"

namespace reeltrove {

namespace {

constexpr std::size_t kPortDigitIndex = 3;  // the 1 of COM1:

std::string ShownPath(std::string_view shownName) {
  return UpperCase(CallerInfo.DropFilePath) + std::string(shownName);
}

// The low 16 bits of a number, as a 16-bit field stores it.
std::int16_t Low16(std::int32_t number) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(number));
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

TextDropFileReader::TextDropFileReader(const TextDropFile& file) : file_(file) {
  const std::string& path = CallerInfo.DropFilePath;
  if (!FileExists(path + std::string(file.lookupName))) StartupFailure(NotFoundMessage(file.shownName));
  if (reader_.Open(path + std::string(file.openName)) != pc::dos::error::kNone) {
    StartupFailure(CannotOpenMessage(file.shownName));
  }
}

void TextDropFileReader::Skip(int lines) {
  for (int i = 0; i < lines; ++i) reader_.SkipLine();
}

void TextDropFileReader::Text(pc::ShortText& field) {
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

void TextDropFileReader::PortDigit(std::int16_t& field) {
  pc::ShortText line;
  if (!reader_.ReadLine(line)) return;
  bool converted = false;
  const std::int32_t digit =
      line.size() > kPortDigitIndex ? pc::ConvertWholeText(line.substr(kPortDigitIndex, 1), &converted) : 0;
  field = Low16(digit);
}

void TextDropFileReader::Flag(std::string_view word, std::uint8_t& field) {
  pc::ShortText line;
  if (reader_.ReadLine(line)) field = line == word ? 1 : 0;
}

void TextDropFileReader::Finish() {
  reader_.Close();
  if (reader_.TakeError() != pc::dos::error::kNone) {
    StartupFailure(ReadFailureMessage(file_.readFailureBeginning, file_.shownName, file_.readFailureEnding));
  }
}

}  // namespace reeltrove
