#pragma once
// What every drop-file reader shares: the messages that name a file in DropFilePath, and the
// line-by-line reading of a text drop file under the run-time library's rules.
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos/text_file.h"
#include "pc/text/short_text.h"

namespace reeltrove {

// The messages of a drop file, each naming UpperCase(DropFilePath) followed by the file's name.
std::string NotFoundMessage(std::string_view shownName);
std::string CannotOpenMessage(std::string_view shownName);
std::string ReadFailureMessage(std::string_view beginning, std::string_view shownName, std::string_view ending);

// The beginnings of the read-failure messages, after the message mark.
constexpr std::string_view kCouldNotReadFrom = " ERROR: Could not read from file: ";
constexpr std::string_view kErrorReadingFrom = " ERROR reading from file: ";

// How one text drop file is named and reported.
struct TextDropFile {
  std::string_view lookupName;  // tested for existence in DropFilePath
  std::string_view openName;    // opened in DropFilePath
  std::string_view shownName;   // named in the messages
  std::string_view readFailureBeginning;
  std::string_view readFailureEnding;
  int formatLines;  // the lines of the format the door reads, up to the last one it takes
  bool wholeRequired = false;  // a file of fewer lines is a failure, not only a notice
};

// One text drop file being read: constructing it tests and opens the file (or ends the door with
// the not-found or cannot-open message); each call reads the next lines and stores a field the
// moment it is read. Once a read has failed the later ones do nothing, and Finish reports it.
class TextDropFileReader {
 public:
  explicit TextDropFileReader(const TextDropFile& file);

  // Reads the given number of lines and drops them.
  void Skip(int lines);
  // A line of text, as it stands (cut at 255).
  void Text(pc::ShortText& field);
  // A number, then the rest of its line skipped.
  void Number(std::int32_t& field);
  // A number of which the field keeps the low 16 bits.
  void Number16(std::int16_t& field);
  // A line such as COM1: whose fourth character alone is the port number (0 when it is no digit
  // or the line is shorter).
  void PortDigit(std::int16_t& field);
  // A line that gives 1 when it is exactly the word, 0 otherwise.
  void Flag(std::string_view word, std::uint8_t& field);

  // True once a read has failed.
  bool Failed() const { return reader_.Failed(); }
  // The lines the file holds (LF alone ends them in a file without any CR).
  std::size_t LinesInFile() const { return reader_.LinesInFile(); }

  // Closes the file; a failed read or close ends the door with the read-failure message.
  void Finish();

 private:
  const TextDropFile& file_;
  pc::TextReader reader_;
};

// The drop file's name in DropFilePath as it lies on the host (its letter case found), for the
// sysop's log: the DOS form in the screen's messages is not a path a sysop can look at.
std::string DropFileHostPath(std::string_view name);

// Tells the sysop (stderr and the system log) of a drop-file problem, naming the file's host path.
void NoteDropFileProblem(std::string_view problem);

}  // namespace reeltrove
