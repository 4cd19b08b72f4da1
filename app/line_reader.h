// Reads a file descriptor line by line with a bounded buffer: lines split at
// CR LF, LF or CR, a final line break starting no further line.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace corvane {

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line without its break, valid until the next call; false at
  // the end. The byte after the line is a NUL (line.data()[line.size()]),
  // so scanners can read it in place. Throws Error on a read failure.
  bool Next(std::string_view& line);
  // Starts again from the beginning of a seekable file.
  void Rewind();

 private:
  bool Fill();  // reads more; false at the end of input

  int fd_;
  // Read data in buf_[0, size_), always followed by a NUL; not zero-filled
  // when it grows.
  std::unique_ptr<char[]> buf_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t pos_ = 0;  // start of unread data in buf_
  bool eof_ = false;
};

}  // namespace corvane
