// Reads a file descriptor line by line with a bounded buffer: lines split at
// CR LF, LF or CR, a final line break starting no further line. A line too
// long for the buffer is mapped from the file instead of read into memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace corvane {

struct LineReaderOptions {
  // Bytes asked of each read.
  std::size_t chunk = std::size_t{1} << 18;
  // A line that reaches this length is mapped from the file rather than
  // held in the buffer, when the input is a regular file.
  std::size_t longLine = std::size_t{4} << 20;
  // Bytes of a mapped line present in memory at a time, rounded up to whole
  // pages; at most two such windows are present.
  std::size_t window = std::size_t{4} << 20;
};

class LineReader {
 public:
  explicit LineReader(int fd) : LineReader(fd, LineReaderOptions()) {}
  LineReader(int fd, const LineReaderOptions& options);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its break, valid until the next call; false at
  // the end. The byte after the line is a NUL (line.data()[line.size()]),
  // so scanners can read it in place. Throws Error on a read failure.
  //
  // A long line of a regular file is mapped, and only a window of it is
  // present at a time: touching a byte outside the windows maps its window
  // in, from a fault handler, in place of the older one. So a mapped line
  // must be read on the thread that called Next, and never handed to a
  // system call (which would fail with EFAULT instead of faulting). If the
  // file shrinks under it, the bytes gone read as NUL bytes and Shrank()
  // tells.
  bool Next(std::string_view& line);
  // The next lines together: every whole line the buffer holds (at least
  // one), each with its break, valid until the next call, for a reader that
  // splits them itself at the same breaks. False when no whole line is
  // held: the last line, or one too long for the buffer, then comes from
  // Next (or the input is over).
  bool NextLines(std::string_view& lines);
  // Starts again from the beginning of a seekable file.
  void Rewind();
  // Starts again at that offset of a seekable file, as though the bytes
  // before it had been read (BytesRead and SetLimit count from the start).
  void Seek(std::uint64_t offset);
  // The offset in the file of the first byte not yet handed out in a line.
  std::uint64_t Offset() const { return read_ - (size_ - pos_); }
  // Reads no more than this many bytes from the start of the input.
  void SetLimit(std::uint64_t bytes) { limit_ = bytes; }
  // Bytes read since the start (or the last Rewind).
  std::uint64_t BytesRead() const { return read_; }
  // A NUL byte was read since the start (or the last Rewind).
  bool SawNul() const { return sawNul_; }
  // The file shrank under a mapped line since the start (or the last
  // Rewind): some of its bytes read as NUL bytes.
  bool Shrank() const;

  struct Mapping;

 private:
  bool Fill();  // reads more; false at the end of input
  bool CanMap();
  // The rest of a line too long for the buffer, mapped from the file.
  void NextLong(std::string_view& line);
  void MapLine(std::uint64_t start, std::uint64_t length, std::string_view& line);
  // Unmaps the mapped line; the errno of a window that could not be mapped,
  // else 0.
  int ReleaseMapping();

  int fd_;
  LineReaderOptions options_;
  // Read data in buf_[0, size_), always followed by a NUL; not zero-filled
  // when it grows.
  std::unique_ptr<char[]> buf_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t pos_ = 0;  // start of unread data in buf_
  bool eof_ = false;
  std::uint64_t read_ = 0;  // bytes read from fd_
  std::uint64_t limit_ = UINT64_MAX;
  bool sawNul_ = false;
  bool shrank_ = false;
  enum class Mappable : unsigned char { Unknown, Yes, No } mappable_ = Mappable::Unknown;
  std::unique_ptr<Mapping> mapping_;
};

}  // namespace corvane
