#pragma once
// Text files as the DOS run-time library reads and writes them.
//
// Reading: a line ends at CR (an LF right after it belongs to the line end; an LF alone is an
// ordinary character), a Ctrl-Z (0x1A) ends the file, a line is taken as its first 255 characters
// and the rest of it skipped. A number skips every character of code 0 to 32, then takes the token
// up to the next such character: an optional sign and decimal digits, or $ and hexadecimal digits,
// fitting in 32 bits; anything else fails the read. Past the end a line reads as empty and a number
// as 0. Once a read has failed, later reads do nothing until the error is taken.
//
// Drop files and the door's configuration file are also written by Linux hosts and editors, with
// LF alone at the end of each line: opened with LineEnds::kLfWhenNoCr, a file that holds no CR at
// all has its lines ended by LF; a file with any CR in it is read exactly as above.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pc/dos/dos_file.h"
#include "pc/text/short_text.h"

namespace pc {

// The whole-text conversion: leading spaces skipped, then an optional sign and decimal digits, or $
// and hexadecimal digits, and nothing else. Sets ok and returns the value (0 when not ok).
std::int32_t ConvertWholeText(std::string_view text, bool* ok);

// Which byte ends a line.
enum class LineEnds {
  kDos,         // CR (with an LF after it), whatever else the file holds
  kLfWhenNoCr,  // as kDos, but LF when the file holds no CR at all
};

// Whether a file is read as this machine's client of a network file system has it cached, or as
// the file system holds it now (dos::File::FreshSize): for a file that another machine may just
// have written, such as the request queue.
enum class Currency {
  kAsCached,
  kFresh,
};

class TextReader {
 public:
  // Opens a DOS name for reading; returns 0 or the DOS error. With kLfWhenNoCr the file's first
  // chunk is read at once (such files are a few lines long), to see whether it holds a CR.
  int Open(std::string_view dosName, LineEnds lineEnds = LineEnds::kDos, Currency currency = Currency::kAsCached);
  bool IsOpen() const { return file_.IsOpen(); }
  // The lines of a file opened with kLfWhenNoCr, up to its end or its Ctrl-Z (a last line without
  // its line end counts); 0 for a file opened otherwise.
  std::size_t LinesInFile() const { return linesInFile_; }

  // Reads the next line; returns false (and keeps the error) when the read failed.
  bool ReadLine(ShortText& line);
  // Reads the next line and drops it.
  bool SkipLine();
  // Reads a number, then skips the rest of its line.
  bool ReadNumber(std::int32_t& number);
  // Skips whole lines until one begins with the text, letter case aside (a to z are A to Z; the
  // text is in capitals), and stops at its start, so that ReadLine reads it; false at the end, or
  // when a read fails (the error kept, as ReadLine keeps it). Lines are compared where they lie
  // in the buffer, none copied. For files whose lines end with CR (catalogues).
  bool FindLineBeginningWith(std::string_view capitals);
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
  // Reads the next chunk behind the bytes not yet taken; false when nothing more can come.
  bool Fill();
  // Reads until at least count bytes of text lie ahead, or the text ends sooner.
  void FillAhead(std::size_t count);
  // Skips the rest of the line and its end: CR, and an LF right after it.
  void SkipLineEnd();
  // True when the line at the reading position begins with the text (in capitals).
  bool LineHereBeginsWith(std::string_view capitals) const;
  // True when a line begins at at, which lies past the reading position (itself a line start).
  bool BeginsALine(std::size_t at) const;
  // Reads the file's first chunk, chooses its line end and counts its lines.
  void ChooseLineEnd();

  dos::File file_;
  std::unique_ptr<char[]> buffer_;  // never zero-filled: only the bytes read are ever looked at
  std::size_t size_ = 0;            // bytes in the buffer
  std::size_t textEnd_ = 0;         // the end of the text in the buffer: size_, or a Ctrl-Z's place
  std::size_t position_ = 0;
  bool physicalEnd_ = false;
  bool ctrlZSeen_ = false;          // the Ctrl-Z at textEnd_ ends the file: nothing more is read
  char lineEnd_ = '\r';             // CR, or LF in a file without any CR
  std::size_t linesInFile_ = 0;
  int error_ = dos::error::kNone;
};

// How far back from a file's end an append looks for an end marker (Ctrl-Z) to write over: a
// text appended to a file of a given length may begin this many bytes before that length.
inline constexpr std::int64_t kEndMarkerReach = 128;

// What an append does with an end marker in the file's last kEndMarkerReach bytes.
enum class EndMarker {
  kWrittenOver,  // the text goes on where the first marker stood, as DOS appends to a text file
  kKept,         // the bytes stay as they lie: a file that keeps damaged text, its markers with it
};

// Appends or creates a text file.
//
// Appending works on a network file system whose clients cache sizes and contents: the file is
// opened with O_APPEND, so that every write goes to the end the server knows; its end is taken as
// the file system holds it (dos::File::FreshSize) when it is opened, and followed from there, never
// read back from a client's cached size or file position. So the end marker and a failed write are
// cut at the true end, provided nobody else writes the file meanwhile (a lock, as the request
// queue has).
class TextWriter {
 public:
  // Opens an existing file for appending; the first Ctrl-Z in its last kEndMarkerReach bytes is
  // written over. Returns 0 or the DOS error (2 when the file does not exist).
  int OpenAppend(std::string_view dosName);
  // The same for a file opened already (dos::OpenMode::kAppend or kAppendOrCreate), which the
  // writer takes with its lock; an end marker is written over or kept as endMarker says.
  int AppendTo(dos::File&& opened, EndMarker endMarker = EndMarker::kWrittenOver);
  // Creates (or empties) the file; returns 0 or the DOS error.
  int Create(std::string_view dosName);

  // Writes the text in one write; returns 0 or the DOS error.
  int Write(std::string_view text);
  // Writes the text in one write, and when that fails part-way (a full disk) cuts the file back
  // to where the text began, so that no part of it stays. Returns 0 or the DOS error.
  int WriteWhole(std::string_view text);
  // Writes the text and CR LF in one write.
  int WriteLine(std::string_view text);
  // Cuts the file back to the position (before its end), from where the next text goes. Returns 0
  // or the DOS error.
  int CutBackTo(std::int64_t position);
  int Close();

  // Where the next text goes: the file's end as it was opened, and what was written since.
  std::int64_t End() const { return end_; }

  dos::File& HostFile() { return file_; }

 private:
  // Takes the end of the file just opened: its size, or an end marker in its last bytes that is
  // to be written over.
  int FindEnd(EndMarker endMarker);

  dos::File file_;
  std::int64_t end_ = 0;
};

}  // namespace pc
