// A growable byte buffer for the export's output. Appending is a bounds
// check and a copy; a caller that knows an upper bound of what it will
// write reserves it once and writes through a pointer.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace corvane {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer() { std::free(data_); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_ ? data_ : "", size_}; }
  operator std::string_view() const { return view(); }
  void clear() { size_ = 0; }
  void swap(ByteBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  void reserve(std::size_t capacity) {
    if (capacity > capacity_) Grow(capacity);
  }
  void append(std::string_view text) {
    const std::size_t n = text.size();
    if (n > capacity_ - size_) Grow(size_ + n);
    char* out = data_ + size_;
    const char* in = text.data();
    // Markup and tokens are mostly short: two overlapping fixed-size copies
    // instead of a library call.
    if (n >= 8 && n <= 16) {
      std::memcpy(out, in, 8);
      std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(out, in, 4);
      std::memcpy(out + n - 4, in + n - 4, 4);
    } else if (n < 4) {
      for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
    } else {
      std::memcpy(out, in, n);
    }
    size_ += n;
  }
  void push_back(char c) {
    if (size_ == capacity_) Grow(size_ + 1);
    data_[size_++] = c;
  }
  // Room for n more bytes; write them at the returned pointer and then
  // commit how many were written.
  char* ensure(std::size_t n) {
    if (n > capacity_ - size_) Grow(size_ + n);
    return data_ + size_;
  }
  void commit(std::size_t n) { size_ += n; }
  // Inserts text at the front (the header, known only after the body).
  void prepend(std::string_view text) {
    ensure(text.size());
    std::memmove(data_ + text.size(), data_, size_);
    std::memcpy(data_, text.data(), text.size());
    size_ += text.size();
  }

 private:
  void Grow(std::size_t need) {
    std::size_t cap = capacity_ < 256 ? 256 : capacity_ * 2;
    while (cap < need) cap *= 2;
    char* p = static_cast<char*>(std::realloc(data_, cap));
    if (p == nullptr) throw std::bad_alloc();
    data_ = p;
    capacity_ = cap;
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace corvane
