#include "export/character_text.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/byte_scan.h"
#include "core/text_codec.h"

namespace corvane {

namespace {

// The bytes of the character at p (n readable), as the writers see them.
std::size_t CharacterLength(const unsigned char* p, std::size_t n, Encoding encoding) {
  if (p[0] < 0x80 || n < 2) return 1;
  if (encoding == Encoding::ShiftJis) {
    const unsigned char t = p[1];
    return IsShiftJisLead(p[0]) && ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) ? 2 : 1;
  }
  const std::size_t len = ValidUtf8Sequence(p, n);
  return len > 1 ? len : 1;
}

}  // namespace

char16_t ShiftJisUnit(unsigned char lead, unsigned char trail) {
  // Read off the codec once, so a character costs a lookup.
  static const std::vector<char16_t> table = [] {
    std::vector<char16_t> t(0x10000);
    const TextCodec codec(Encoding::ShiftJis);
    for (int first = 0x81; first <= 0xFC; ++first) {
      if (!IsShiftJisLead(static_cast<unsigned char>(first))) continue;
      for (int second = 0x40; second <= 0xFC; ++second) {
        const char pair[] = {static_cast<char>(first), static_cast<char>(second)};
        const std::u16string units = codec.Decode(std::string_view(pair, 2));
        if (units.size() == 1 && units[0] != 0xFFFD)
          t[static_cast<std::size_t>(first << 8 | second)] = units[0];
      }
    }
    return t;
  }();
  return table[static_cast<std::size_t>(lead << 8 | trail)];
}

char32_t CodePointOf(std::string_view character, Encoding encoding) {
  const auto* p = reinterpret_cast<const unsigned char*>(character.data());
  const std::size_t n = character.size();
  if (n == 0) return 0xFFFD;
  if (p[0] < 0x80) return p[0];
  if (encoding == Encoding::ShiftJis) {
    if (n == 1) return p[0] >= 0xA1 && p[0] <= 0xDF ? 0xFF61 + (p[0] - 0xA1) : 0xFFFD;
    const char16_t unit = ShiftJisUnit(p[0], p[1]);
    return unit != 0 && (unit < 0xD800 || unit > 0xDFFF) ? unit : 0xFFFD;
  }
  if (n < 2 || ValidUtf8Sequence(p, n) != n) return 0xFFFD;
  return Utf8CodePoint(p, n);
}

long long ColumnCounter::ColumnAt(const char* p, const char* end, Encoding encoding) {
  if (p < at_) StartLine(line_);
  while (at_ < p) {
    // Eight bytes at a time while they are ASCII and no tab: a column each.
    while (p - at_ >= 8) {
      std::uint64_t w;
      std::memcpy(&w, at_, 8);
      const std::uint64_t tabs = w ^ 0x0909090909090909u;
      const bool tab = ((tabs - 0x0101010101010101u) & ~tabs & 0x8080808080808080u) != 0;
      if ((w & 0x8080808080808080u) != 0 || tab) break;
      at_ += 8;
      column_ += 8;
    }
    if (at_ >= p) break;
    const auto* u = reinterpret_cast<const unsigned char*>(at_);
    if (*u < 0x80 && *u != '\t') {
      // Plain ASCII: a column a byte.
      ++at_;
      ++column_;
      continue;
    }
    if (*u == '\t') {
      column_ += TabSpaces(column_);
      ++at_;
      continue;
    }
    // A NUL-terminated line: a character's bytes end at its NUL at the latest.
    at_ += CharacterLength(u, end ? static_cast<std::size_t>(end - at_) : 4, encoding);
    ++column_;
  }
  return column_;
}

long long LineColumns(std::string_view line, Encoding encoding, int tabWidth) {
  if (FastByteScan().findHigh(line.data(), line.size()) == line.size()) {
    // ASCII: a column a byte, tabs up to their stops.
    const ColumnCounter stops(tabWidth);
    const char* p = line.data();
    const char* const end = p + line.size();
    long long column = 0;
    while (const void* found = std::memchr(p, '\t', static_cast<std::size_t>(end - p))) {
      const auto* tab = static_cast<const char*>(found);
      column += tab - p;
      column += stops.TabSpaces(column);
      p = tab + 1;
    }
    return column + (end - p);
  }
  ColumnCounter counter(tabWidth);
  counter.StartLine(line.data());
  return counter.ColumnAt(line.data() + line.size(), line.data() + line.size(), encoding);
}

}  // namespace corvane
