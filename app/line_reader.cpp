#include "app/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/errors.h"

namespace corvane {

namespace {

constexpr std::size_t kChunk = 1 << 18;

// Offset of the first CR or LF in data[from, end), or end. Looks at 16
// bytes at a time: lines are short, so one pass for both bytes beats a
// library search for each.
std::size_t FindLineBreak(const char* data, std::size_t from, std::size_t end) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= end; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < end; ++i)
    if (data[i] == '\n' || data[i] == '\r') return i;
  return end;
}

}  // namespace

bool LineReader::Fill() {
  if (eof_) return false;
  if (pos_ > 0) {  // drop what was handed out
    std::memmove(buf_.get(), buf_.get() + pos_, size_ - pos_);
    size_ -= pos_;
    pos_ = 0;
  }
  if (capacity_ < size_ + kChunk + 1) {
    const std::size_t cap = std::max(2 * capacity_, size_ + kChunk + 1);
    auto grown = std::make_unique_for_overwrite<char[]>(cap);
    if (size_ > 0) std::memcpy(grown.get(), buf_.get(), size_);
    buf_ = std::move(grown);
    capacity_ = cap;
  }
  for (;;) {
    const ssize_t n = ::read(fd_, buf_.get() + size_, kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      buf_[size_] = '\0';
      throw Error(std::string("Cannot read the input. ") + std::strerror(errno));
    }
    size_ += static_cast<std::size_t>(n);
    buf_[size_] = '\0';
    if (n == 0) eof_ = true;
    return n > 0;
  }
}

bool LineReader::Next(std::string_view& line) {
  std::size_t scanned = 0;  // bytes after pos_ known to hold no line break
  for (;;) {
    const char* data = buf_.get() + pos_;
    const std::size_t avail = size_ - pos_;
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
      buf_[pos_ + end] = '\0';  // the break is read: the line ends there now
      line = std::string_view(data, end);
      pos_ += next;
      return true;
    }
    scanned = avail;
    if (!Fill()) {
      const std::size_t rest = size_ - pos_;
      if (rest == 0) return false;
      line = std::string_view(buf_.get() + pos_, rest);
      pos_ = size_;
      return true;
    }
  }
}

void LineReader::Rewind() {
  if (::lseek(fd_, 0, SEEK_SET) < 0)
    throw Error(std::string("Cannot read the input again. ") + std::strerror(errno));
  size_ = 0;
  pos_ = 0;
  eof_ = false;
}

}  // namespace corvane
