// Escaping of token text for a format writer: each byte is kept, replaced by
// the writer's text for it, or (from 0x80) read as the possible start of a
// multi-byte character, which the writer may encode its own way. The
// writer fills the table; the export engine runs it over every token.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "core/encoding.h"
#include "export/byte_buffer.h"

namespace corvane {

class TEscaper {
 public:
  // Escape text of one byte, or empty for none. The text must outlive the
  // escaper (writers pass literals).
  void SetReplacement(unsigned char byte, std::string_view text);
  // Keeps multi-byte characters as they are: every byte is then escaped on
  // its own, so text may be escaped in any slices. Only for a table that
  // replaces no byte that can end a multi-byte character (none from 0x40).
  void PassMultiByteThrough();
  bool PassesMultiByteThrough() const { return passThrough_; }
  // Writes a byte from 0x80 as it is wherever it stands (passed), or reads
  // it as the possible start of a multi-byte character (the default), for
  // a writer whose form of the characters it starts is their own bytes.
  // Only for a table that replaces none of the bytes that can follow it in
  // a character; a replaced byte stays replaced.
  void SetHighBytePassed(unsigned char byte, bool passed);
  // Hands every byte from 0x80 to the multi-byte callback, a byte that
  // starts no character on its own.
  void ReencodeEveryHighByte() { reencodeAll_ = true; }
  // Hands an ASCII byte to the multi-byte callback too (with
  // ReencodeEveryHighByte), for a writer whose output for it depends on
  // where it stands (a tab expanded to the next stop).
  void ReencodeAsciiByte(unsigned char byte) {
    if (byte < 0x80) byteClass_[byte] = kHigh;
  }
  // Which bytes of the text form one multi-byte character.
  void SetEncoding(Encoding e) { encoding_ = e; }

  // Escapes p[0, n) byte by byte onto out (multi-byte characters passed
  // through: PassMultiByteThrough), many bytes at a time where the
  // processor can.
  void EscapeBytes(ByteBuffer& out, const char* p, std::size_t n) const {
    if (n >= 16) return EscapeBytesBy(*fastPath_, out, p, n);
    // Most runs are short: a byte at a time, without a call.
    char* const start = out.ensure(n * longestReplacement_);
    char* o = start;
    for (std::size_t i = 0; i < n; ++i) {
      const auto c = static_cast<unsigned char>(p[i]);
      if (byteClass_[c] == kReplaced) {
        const std::string_view r = replacements_[c];
        std::memcpy(o, r.data(), r.size());
        o += r.size();
      } else {
        *o++ = static_cast<char>(c);
      }
    }
    out.commit(static_cast<std::size_t>(o - start));
  }
  // The ways of EscapeBytes, which give the same bytes: a byte at a time
  // first, then those this processor can run (SSE2, AVX2).
  struct BytePath {
    const char* name;
    // Writes the escaped bytes at o (room for n times the longest
    // replacement) and returns the end.
    char* (*escape)(const TEscaper& e, char* o, const char* p, std::size_t n);
  };
  static std::span<const BytePath* const> BytePaths();
  void EscapeBytesBy(const BytePath& path, ByteBuffer& out, const char* p, std::size_t n) const {
    char* const start = out.ensure(n * longestReplacement_);
    out.commit(static_cast<std::size_t>(path.escape(*this, start, p, n) - start));
  }

  // Escapes the characters of text that start in [from, until) onto out,
  // handing each multi-byte character to multiByte(character, out); returns
  // where the next character starts, until or a little past it. Characters
  // are told apart by all of text, so escaping it in slices gives the same
  // bytes.
  template <class MultiByte>
  std::size_t EscapeInto(ByteBuffer& out, std::string_view text, std::size_t from,
                         std::size_t until, MultiByte&& multiByte) const;

 private:
  // How a byte is escaped: as it is, replaced, or as the possible start of
  // a multi-byte character (every byte from 0x80 unless passed through).
  enum ByteClass : unsigned char { kPlain, kReplaced, kHigh };

  // The length of the multi-byte character at p[0] (n bytes readable), or 1.
  std::size_t MultiByteLength(const unsigned char* p, std::size_t n) const;
  // Finds again which bytes a search many at a time must stop at.
  void FindCandidates();
  friend struct EscapeRun;

  std::array<std::string_view, 256> replacements_{};
  std::array<ByteClass, 256> byteClass_ = [] {
    std::array<ByteClass, 256> t{};
    for (std::size_t c = 0x80; c < 256; ++c) t[c] = kHigh;
    return t;
  }();
  std::size_t longestReplacement_ = 1;
  // What the search many bytes at a time stops at, a superset of the
  // replaced bytes: the control bytes (0-31) when one of them is replaced,
  // the bytes from 0x80 when one of them is, and up to four others. With
  // more others there is no such search.
  std::array<unsigned char, 4> others_{};
  bool controls_ = false, high_ = false, searchable_ = true;
  // The replaced bytes below 0x80 by their halves, for a search by table
  // (any number of them): bit h of lowHalves_[l] is byte h * 16 + l.
  std::array<unsigned char, 16> lowHalves_{};
  const BytePath* fastPath_ = BytePaths().back();
  bool passThrough_ = false;
  bool reencodeAll_ = false;
  Encoding encoding_ = Encoding::ShiftJis;
};

// --- Inline: the per-token path ---

inline std::size_t TEscaper::MultiByteLength(const unsigned char* p, std::size_t n) const {
  if (n < 2) return 1;
  if (encoding_ == Encoding::ShiftJis) {
    const unsigned char t = p[1];
    return IsShiftJisLead(p[0]) && ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) ? 2 : 1;
  }
  const std::size_t len = ValidUtf8Sequence(p, n);
  return len > 1 ? len : 1;
}

template <class MultiByte>
[[gnu::always_inline]] inline std::size_t TEscaper::EscapeInto(ByteBuffer& out,
                                                               std::string_view text,
                                                               std::size_t from, std::size_t until,
                                                               MultiByte&& multiByte) const {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = from;
  while (i < until) {
    // Room for the rest at its worst; filled through a pointer.
    char* const start = out.ensure((until - i) * longestReplacement_);
    char* o = start;
    std::size_t character = 0;  // length of a multi-byte character met
    while (i < until) {
      const unsigned char c = p[i];
      const ByteClass k = byteClass_[c];
      if (k == kPlain) {
        *o++ = static_cast<char>(c);
        ++i;
      } else if (k == kReplaced) {
        const std::string_view r = replacements_[c];
        std::memcpy(o, r.data(), r.size());
        o += r.size();
        ++i;
      } else {
        const std::size_t len = MultiByteLength(p + i, n - i);
        if (len > 1 || reencodeAll_) {
          character = len;
          break;
        }
        *o++ = static_cast<char>(c);
        ++i;
      }
    }
    out.commit(static_cast<std::size_t>(o - start));
    if (character == 0) break;
    multiByte(text.substr(i, character), out);
    i += character;
  }
  return i;
}

}  // namespace corvane
