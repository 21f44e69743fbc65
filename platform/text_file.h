#pragma once
// Text files as the DOS run-time library reads and writes them.
//
// Reading: a line ends at CR (an LF right after it belongs to the line end; an LF alone is an
// ordinary character), a Ctrl-Z (0x1A) ends the file, a line is taken as its first 255 characters
// and the rest of it skipped. A number skips every character of code 0 to 32, then takes the token
// up to the next such character: an optional sign and decimal digits, or $ and hexadecimal digits,
// fitting in 32 bits; anything else fails the read. Past the end a line reads as empty and a number
// as 0. Once a read has failed, later reads do nothing until the error is taken.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"
#include "platform/short_text.h"

namespace pc {

// The whole-text conversion: leading spaces skipped, then an optional sign and decimal digits, or $
// and hexadecimal digits, and nothing else. Sets ok and returns the value (0 when not ok).
std::int32_t ConvertWholeText(std::string_view text, bool* ok);

class TextReader {
 public:
  // Opens a DOS name for reading; returns 0 or the DOS error.
  int Open(std::string_view dosName);
  bool IsOpen() const { return file_.IsOpen(); }

  // Reads the next line; returns false (and keeps the error) when the read failed.
  bool ReadLine(ShortText& line);
  // Reads the next line and drops it.
  bool SkipLine();
  // Reads a number, then skips the rest of its line.
  bool ReadNumber(std::int32_t& number);
  // True at the physical end or at a Ctrl-Z.
  bool Eof();

  // Closes the file; returns 0 or the DOS error (a close error is kept like a read error).
  int Close();

  // The first error since it was last taken, and clears it (IOResult).
  int TakeError();
  bool Failed() const { return error_ != dos::error::kNone; }

 private:
  // The next byte without taking it, or -1 at the end (physical or Ctrl-Z).
  int Peek();
  void Advance() { ++position_; }
  bool Fill();
  void SkipLineEnd();

  dos::File file_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  bool physicalEnd_ = false;
  bool ctrlZSeen_ = false;
  int error_ = dos::error::kNone;
};

// Appends or creates a text file.
class TextWriter {
 public:
  // Opens an existing file for appending; the first Ctrl-Z in its last 128 bytes is written over.
  // Returns 0 or the DOS error (2 when the file does not exist).
  int OpenAppend(std::string_view dosName);
  // Creates (or empties) the file; returns 0 or the DOS error.
  int Create(std::string_view dosName);

  // Writes the text in one write; returns 0 or the DOS error.
  int Write(std::string_view text);
  // Writes the text in one write, and when that fails part-way (a full disk) cuts the file back
  // to where the text began, so that no part of it stays. Returns 0 or the DOS error.
  int WriteWhole(std::string_view text);
  // Writes the text and CR LF in one write.
  int WriteLine(std::string_view text);
  int Close();

  dos::File& HostFile() { return file_; }

 private:
  dos::File file_;
};

}  // namespace pc
