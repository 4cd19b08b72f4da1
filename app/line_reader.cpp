#include "app/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"

namespace corvane {

namespace {

constexpr std::size_t kChunk = 1 << 18;

// Offset of the first CR or LF in data[from, end), or end.
std::size_t FindLineBreak(const char* data, std::size_t from, std::size_t end) {
  const void* lf = std::memchr(data + from, '\n', end - from);
  const std::size_t stop = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : end;
  const void* cr = std::memchr(data + from, '\r', stop - from);
  return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : stop;
}

}  // namespace

bool LineReader::Fill() {
  if (eof_) return false;
  if (pos_ > 0) {  // drop what was handed out
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  const std::size_t old = buf_.size();
  buf_.resize(old + kChunk);
  for (;;) {
    const ssize_t n = ::read(fd_, buf_.data() + old, kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      buf_.resize(old);
      throw Error(std::string("Cannot read the input. ") + std::strerror(errno));
    }
    buf_.resize(old + static_cast<std::size_t>(n));
    if (n == 0) eof_ = true;
    return n > 0;
  }
}

bool LineReader::Next(std::string_view& line) {
  std::size_t scanned = 0;  // bytes after pos_ known to hold no line break
  for (;;) {
    const char* data = buf_.data() + pos_;
    const std::size_t avail = buf_.size() - pos_;
    const std::size_t end = FindLineBreak(data, scanned, avail);
    if (end < avail) {
      // A CR at the end of the data may be the first half of CR LF.
      if (data[end] == '\r' && end + 1 == avail && !eof_) {
        scanned = end;
        Fill();
        continue;
      }
      std::size_t next = end + 1;
      if (data[end] == '\r' && next < avail && data[next] == '\n') ++next;
      line = std::string_view(data, end);
      pos_ += next;
      return true;
    }
    scanned = avail;
    if (!Fill()) {
      const std::size_t rest = buf_.size() - pos_;
      if (rest == 0) return false;
      line = std::string_view(buf_.data() + pos_, rest);
      pos_ = buf_.size();
      return true;
    }
  }
}

void LineReader::Rewind() {
  if (::lseek(fd_, 0, SEEK_SET) < 0)
    throw Error(std::string("Cannot read the input again. ") + std::strerror(errno));
  buf_.clear();
  pos_ = 0;
  eof_ = false;
}

}  // namespace corvane
