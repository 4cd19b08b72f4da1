/*
 * Names the two encodings and checks bytes for UTF-8. ValidUtf8Sequence holds the rules for one
 * character; Utf8SequenceLength applies it to NUL-terminated text and IsValidUtf8 to a whole
 * buffer, with a shortcut for ASCII.
 */
#include "core/encoding.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

namespace corvane {

std::string_view EncodingName(Encoding e) {
  return e == Encoding::Utf8 ? "utf-8" : "shift_jis";
}

std::optional<Encoding> ParseEncoding(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "utf-8" || lower == "utf8") return Encoding::Utf8;
  if (lower == "shift_jis" || lower == "cp932" || lower == "sjis") return Encoding::ShiftJis;
  return std::nullopt;
}

namespace {

inline bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

std::size_t ValidUtf8Sequence(const unsigned char* p, std::size_t avail) {
  // Read before any check, so avail must be at least 1.
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  // C0 and C1 could only begin overlong forms of ASCII, and 80 to BF are continuation bytes; both
  // end in the 0 below.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    // A smaller second byte would encode a value under U+0800, which fits in two bytes.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    // F4 90 would already be past U+10FFFF.
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must come before p[1] is read.
  if (avail < len) return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (std::size_t i = 2; i < len; ++i)
    if (!IsContinuation(p[i])) return 0;
  return len;
}

std::size_t Utf8SequenceLength(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  // The text ends with a NUL, which is never a continuation byte, so looking
  // at up to four bytes stops at the terminator at the latest.
  std::size_t avail = 1;
  while (avail < 4 && u[avail] != 0) ++avail;
  const std::size_t n = ValidUtf8Sequence(u, avail);
  // An invalid byte counts as one character, so a scanner always moves forward.
  return n == 0 ? 1 : n;
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    // Plain ASCII eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      // A set top bit in any of the eight bytes ends the fast loop, whatever the byte order.
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    if (p[i] < 0x80) {
      // Steps over the ASCII bytes before the one that stopped the fast loop, or the last few of
      // the text.
      ++i;
      continue;
    }
    const std::size_t len = ValidUtf8Sequence(p + i, n - i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace corvane
