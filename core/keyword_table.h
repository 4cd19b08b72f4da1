// Keyword lookup by additive character hash. Each scanner class has a table of
// identifier characters and a table of hash weights (built at compile time);
// each instance files its keyword list, a literal array in a fixed order, into
// a table of routines indexed by hash value. Looking a word up costs one pass
// over it, one index and a few short comparisons, and allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

using CharTable = std::array<bool, 256>;
using WeightTable = std::array<std::uint16_t, 256>;

// A table that is true for the listed characters and "a-z" ranges. Any
// "x-y" is read as a range, so a literal "-" must come first or last.
constexpr CharTable MakeCharTable(std::string_view chars) {
  CharTable t{};
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (i + 2 < chars.size() && chars[i + 1] == '-') {
      for (int c = static_cast<unsigned char>(chars[i]);
           c <= static_cast<unsigned char>(chars[i + 2]); ++c)
        t[static_cast<std::size_t>(c)] = true;
      i += 2;
    } else {
      t[static_cast<unsigned char>(chars[i])] = true;
    }
  }
  return t;
}

inline bool In(const CharTable& t, char c) {
  return t[static_cast<unsigned char>(c)];
}

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Hash weights of a scanner: "A" to "Z" weigh upperFirst and on, "a" to
// "z" lowerFirst and on, the characters listed in others what they give,
// everything else 0.
constexpr WeightTable LetterWeights(int upperFirst, int lowerFirst,
                                    std::initializer_list<std::pair<char, int>> others = {}) {
  WeightTable w{};
  for (int i = 0; i < 26; ++i) {
    w[static_cast<std::size_t>('A' + i)] = static_cast<std::uint16_t>(upperFirst + i);
    w[static_cast<std::size_t>('a' + i)] = static_cast<std::uint16_t>(lowerFirst + i);
  }
  for (const auto& [c, weight] : others)
    w[static_cast<unsigned char>(c)] = static_cast<std::uint16_t>(weight);
  return w;
}

// One keyword of a scanner's list; tag is the scanner's own code for the
// kind it yields and the condition or side effect it carries.
struct Keyword {
  std::string_view text;
  int tag;
};

// Result of hashing the word at a position: the hash and the span's length.
struct HashSpan {
  int hash;
  std::size_t length;
};

// Per-instance routine table: for each hash value 0..MaxHash the keywords
// filed under it, in list order.
template <int MaxHash>
class KeywordRoutineTable {
 public:
  // hashOf(text) gives a keyword's hash with the scanner's own rule; every
  // keyword is filed under its own hash.
  template <class HashFn>
  KeywordRoutineTable(std::span<const Keyword> list, HashFn hashOf) {
    std::array<int, MaxHash + 1> hashes{};
    std::vector<int> of(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      const int h = hashOf(list[i].text);
      if (h < 0 || h > MaxHash) throw std::logic_error("keyword beyond the routine table");
      of[i] = h;
      ++hashes[static_cast<std::size_t>(h)];
    }
    start_[0] = 0;
    for (int h = 0; h <= MaxHash; ++h)
      start_[static_cast<std::size_t>(h) + 1] = static_cast<std::uint16_t>(
          start_[static_cast<std::size_t>(h)] + hashes[static_cast<std::size_t>(h)]);
    entries_.resize(list.size());
    std::array<std::uint16_t, MaxHash + 2> fill = start_;
    for (std::size_t i = 0; i < list.size(); ++i)
      entries_[fill[static_cast<std::size_t>(of[i])]++] = &list[i];
  }

  // The keywords filed under hash; empty for the default routine.
  std::span<const Keyword* const> Routine(int hash) const {
    if (hash < 0 || hash > MaxHash) return {};
    const auto h = static_cast<std::size_t>(hash);
    return {entries_.data() + start_[h], static_cast<std::size_t>(start_[h + 1] - start_[h])};
  }

 private:
  std::array<std::uint16_t, MaxHash + 2> start_{};
  std::vector<const Keyword*> entries_;
};

// Keyword comparison of a case-insensitive scanner: same length, and equal
// weights character by character.
inline bool EqualByWeights(const WeightTable& w, const char* p, std::size_t length,
                           std::string_view keyword) {
  if (keyword.size() != length) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (w[static_cast<unsigned char>(p[i])] != w[static_cast<unsigned char>(keyword[i])])
      return false;
  return true;
}

// Keyword comparison of a case-sensitive scanner.
inline bool EqualExactly(const char* p, std::size_t length, std::string_view keyword) {
  return keyword.size() == length && std::string_view(p, length) == keyword;
}

}  // namespace corvane
