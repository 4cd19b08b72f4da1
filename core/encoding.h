// Byte encodings of the text the scanners see. Scanners work on bytes; only
// where a rule keeps a multi-byte character together does the encoding decide
// how many bytes that character has.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace corvane {

enum class Encoding : unsigned char { ShiftJis, Utf8 };

// "shift_jis" or "utf-8".
std::string_view EncodingName(Encoding e);

// Accepts "shift_jis", "cp932", "sjis", "utf-8", "utf8" (case ignored).
std::optional<Encoding> ParseEncoding(std::string_view name);

// True when the bytes are valid UTF-8 (plain ASCII included).
bool IsValidUtf8(std::string_view bytes);

// The encoding "auto" picks for a file's bytes.
inline Encoding DetectEncoding(std::string_view bytes) {
  return IsValidUtf8(bytes) ? Encoding::Utf8 : Encoding::ShiftJis;
}

inline bool IsShiftJisLead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Length of the valid UTF-8 sequence at p[0..avail) (1 for ASCII), or 0
// when there is none: overlong forms, encoded surrogates, values past
// U+10FFFF and truncated sequences are not valid.
std::size_t ValidUtf8Sequence(const unsigned char* p, std::size_t avail);

// Length of a valid UTF-8 sequence starting at p (which is NUL-terminated
// further on), or 1 when the byte there does not start one.
std::size_t Utf8SequenceLength(const char* p);

// Bytes of the character that starts at p, for the scanners' rule "a lead
// byte and the byte after it form one character unless that byte is NUL".
// shift_jis: 2 for a lead byte followed by a non-NUL byte, else 1.
// utf-8: the length of a complete valid sequence, else 1.
inline std::size_t MultiByteLength(Encoding e, const char* p) {
  const auto c = static_cast<unsigned char>(*p);
  if (c < 0x80) return 1;
  if (e == Encoding::ShiftJis) return IsShiftJisLead(c) && p[1] != '\0' ? 2 : 1;
  return Utf8SequenceLength(p);
}

}  // namespace corvane
