// What the writers that re-encode every character past ASCII (LaTeX, SVG)
// share: the Unicode code point of a character of the text's encoding, and
// the columns a piece of a line takes, tabs expanded.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/encoding.h"

namespace corvane {

// The code point of one character as the escaper hands it over: a valid
// UTF-8 sequence, a Shift-JIS pair or a single byte from 0x80. U+FFFD for
// a byte that is no character and a pair the code page lacks; Shift-JIS
// half-width katakana are U+FF61 to U+FF9F.
char32_t CodePointOf(std::string_view character, Encoding encoding);

// The UTF-16 unit of a double-byte Shift-JIS character that the code page
// maps to one unit, 0 for the other pairs. The first call reads the table
// off the code page (and throws where it is missing); then a lookup.
char16_t ShiftJisUnit(unsigned char lead, unsigned char trail);

// The code point of a valid UTF-8 sequence of two to four bytes.
inline char32_t Utf8CodePoint(const unsigned char* p, std::size_t n) {
  char32_t cp = p[0] & (n == 2 ? 0x1Fu : n == 3 ? 0x0Fu : 0x07u);
  for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (p[k] & 0x3Fu);
  return cp;
}

// Appends the UTF-8 bytes of the code point.
template <class Out>
void AppendUtf8(char32_t cp, Out& out) {
  char b[4];
  std::size_t n;
  if (cp < 0x80) {
    b[0] = static_cast<char>(cp);
    n = 1;
  } else if (cp < 0x800) {
    b[0] = static_cast<char>(0xC0 | (cp >> 6));
    b[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (cp >> 12));
    b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    b[0] = static_cast<char>(0xF0 | (cp >> 18));
    b[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
  out.append(std::string_view(b, n));
}

// Where a line's columns stand, for tabs: each character one column, a tab
// up to the next multiple of the tab width. Counts on from the last place
// asked about, so a line with many tabs costs one pass.
class ColumnCounter {
 public:
  explicit ColumnCounter(int tabWidth) : tabWidth_(tabWidth > 0 ? tabWidth : 8) {}
  int TabWidth() const { return tabWidth_; }
  // A new line starts at line (its first byte).
  void StartLine(const char* line) {
    line_ = line;
    at_ = line;
    column_ = 0;
    blanks_ = 0;
  }
  // The column of the byte at p, which lies in the line at or after the
  // last place asked about; end is the end of the line, or null for a line
  // that ends at a NUL.
  long long ColumnAt(const char* p, const char* end, Encoding encoding);
  // The spaces a tab at column takes.
  int TabSpaces(long long column) const { return tabWidth_ - static_cast<int>(column % tabWidth_); }
  // The spaces the tab at p takes in a line of ASCII, asked of each of its
  // tabs in turn (and not mixed with ColumnAt).
  int AsciiTabSpaces(const char* p) {
    const int spaces = TabSpaces(p - line_ + blanks_);
    blanks_ += spaces - 1;
    return spaces;
  }

 private:
  int tabWidth_;
  const char* line_ = nullptr;
  const char* at_ = nullptr;
  long long column_ = 0;
  long long blanks_ = 0;  // AsciiTabSpaces: the columns the tabs so far added
};

// The columns of a whole line, tabs expanded.
long long LineColumns(std::string_view line, Encoding encoding, int tabWidth);

}  // namespace corvane
