#pragma once
// An output stream onto an open file descriptor, for text written straight into a file TAPE is
// making (a catalogue too large to hold whole).
#include <ostream>
#include <streambuf>
#include <vector>

namespace tape {

class FileStreamBuffer : public std::streambuf {
 public:
  explicit FileStreamBuffer(int fd);
  // True while every write so far has reached the file.
  bool Sound() const { return sound_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Flush();

  int fd_;
  std::vector<char> buffer_;
  bool sound_ = true;
};

}  // namespace tape
