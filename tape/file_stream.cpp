/*
 * Collects stream output in a 64 KiB buffer and writes it to the descriptor when full or flushed;
 * destruction writes nothing, so the stream must be flushed first.
 */
#include "tape/file_stream.h"

#include "tape/whole_file.h"

namespace tape {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

}  // namespace

FileStreamBuffer::FileStreamBuffer(int fd) : fd_(fd), buffer_(kBufferBytes) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool FileStreamBuffer::Flush() {
  const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
  // After a failed write, later text is discarded and every flush reports failure.
  if (count > 0 && sound_) sound_ = WriteAllBytes(fd_, pbase(), count);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return sound_;
}

FileStreamBuffer::int_type FileStreamBuffer::overflow(int_type c) {
  if (!Flush()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

int FileStreamBuffer::sync() { return Flush() ? 0 : -1; }

}  // namespace tape
