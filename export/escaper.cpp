/*
 * Copies runs of bytes to an output, putting a writer's text in place of chosen bytes, and keeps
 * the tables that say which bytes those are. The setters class each byte, and SetReplacement has
 * FindCandidates digest the classes into a form that many bytes can be compared with at once.
 * EscapeRun holds the interchangeable loops: a vector mask finds the next byte that may need
 * replacing, the bytes before it are copied in bulk, and Byte settles that one from the exact
 * table. BytePaths lists the loops this processor can run.
 */
#include "export/escaper.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CORVANE_X86 1
#endif

namespace corvane {

// An empty text takes a replacement away again. longestReplacement_ only grows, so after a long
// text is dropped the room asked for is more than needed but still enough.
void TEscaper::SetReplacement(unsigned char byte, std::string_view text) {
  replacements_[byte] = text;
  byteClass_[byte] = !text.empty() ? kReplaced : byte < 0x80 || passThrough_ ? kPlain : kHigh;
  if (text.size() > longestReplacement_) longestReplacement_ = text.size();
  FindCandidates();
}

// Starts from nothing on each call, since a byte may have lost its replacement. Four replaced
// bytes from 0x20 to 0x7F fit others_; a fifth turns searchable_ off. lowHalves_ has no such
// limit: '<', 0x3C, sets bit 3 of lowHalves_[12].
void TEscaper::FindCandidates() {
  controls_ = high_ = false;
  searchable_ = true;
  lowHalves_ = {};
  int count = 0;
  for (std::size_t c = 0; c < 256; ++c) {
    if (byteClass_[c] != kReplaced) continue;
    if (c < 0x80)
      lowHalves_[c & 0xF] = static_cast<unsigned char>(lowHalves_[c & 0xF] | 1u << (c >> 4));
    if (c < 0x20) {
      controls_ = true;
    } else if (c >= 0x80) {
      high_ = true;
    } else if (count == static_cast<int>(others_.size())) {
      searchable_ = false;
    } else {
      others_[static_cast<std::size_t>(count++)] = static_cast<unsigned char>(c);
    }
  }
  // Unused places repeat one already sought, or hold NUL, which the byte
  // by byte step then writes as it is when it is not replaced.
  for (int k = count; k < static_cast<int>(others_.size()); ++k)
    others_[static_cast<std::size_t>(k)] = count > 0 ? others_[0] : 0;
}

void TEscaper::SetHighBytePassed(unsigned char byte, bool passed) {
  if (byte < 0x80 || byteClass_[byte] == kReplaced) return;
  byteClass_[byte] = passed || passThrough_ ? kPlain : kHigh;
}

void TEscaper::PassMultiByteThrough() {
  // Remembered besides the classes, so that a later SetReplacement with an empty text makes the
  // byte plain and not the start of a character.
  passThrough_ = true;
  for (std::size_t c = 0x80; c < 256; ++c)
    if (byteClass_[c] == kHigh) byteClass_[c] = kPlain;
}

// The ways of escaping a run of bytes, each byte on its own.
struct EscapeRun {
  // One byte, replaced or not.
  static char* Byte(const TEscaper& e, char* o, unsigned char c) {
    // Checked again here because a mask may stop at a byte without replacement, such as one
    // control byte when only another is replaced.
    if (e.byteClass_[c] == TEscaper::kReplaced) {
      const std::string_view r = e.replacements_[c];
      std::memcpy(o, r.data(), r.size());
      return o + r.size();
    }
    *o = static_cast<char>(c);
    return o + 1;
  }
  // Fewer than sixteen bytes copied as they are, without a library call.
  static char* Copy(char* o, const char* p, std::size_t n) {
    // Two overlapping copies of fixed size cover the range: for n = 11 they write bytes 0 to 7 and
    // 3 to 10. Nothing past o + n is written, where there may be no room.
    if (n >= 8) {
      std::memcpy(o, p, 8);
      std::memcpy(o + n - 8, p + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(o, p, 4);
      std::memcpy(o + n - 4, p + n - 4, 4);
    } else {
      for (std::size_t i = 0; i < n; ++i) o[i] = p[i];
    }
    return o + n;
  }

  static char* Portable(const TEscaper& e, char* o, const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) o = Byte(e, o, static_cast<unsigned char>(p[i]));
    return o;
  }

#ifdef CORVANE_X86
  // Bits of the bytes of v that may be replaced.
  struct Sse2Candidates {
    __m128i n0, n1, n2, n3;
    bool controls, high;
    explicit Sse2Candidates(const TEscaper& e)
        : n0(_mm_set1_epi8(static_cast<char>(e.others_[0]))),
          n1(_mm_set1_epi8(static_cast<char>(e.others_[1]))),
          n2(_mm_set1_epi8(static_cast<char>(e.others_[2]))),
          n3(_mm_set1_epi8(static_cast<char>(e.others_[3]))),
          controls(e.controls_),
          high(e.high_) {}
    unsigned Mask(__m128i v) const {
      __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, n0), _mm_cmpeq_epi8(v, n1)),
                                 _mm_or_si128(_mm_cmpeq_epi8(v, n2), _mm_cmpeq_epi8(v, n3)));
      // The unsigned minimum of a byte and 0x1F is the byte itself just when it is at most 0x1F.
      if (controls)
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v));
      if (high) hit = _mm_or_si128(hit, v);  // the sign bit
      return static_cast<unsigned>(_mm_movemask_epi8(hit));
    }
  };

  // From p[i] on, sixteen bytes at a time; the last ones as the sixteen
  // that end the run, without the bits of those already done. n >= 16.
  template <class Candidates>
  static char* From16(const TEscaper& e, const Candidates& s, char* o, const char* p, std::size_t i,
                      std::size_t n) {
    // Sixteen bytes are stored before it is known which may stay. With the first hit at 5, bytes 0
    // to 4 stand, Byte writes over the store from there, and the next load starts at i + 6.
    while (i + 16 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);  // room: n - i >= 16
      const unsigned mask = s.Mask(v);
      if (mask == 0) {
        o += 16;
        i += 16;
        continue;
      }
      const auto plain = static_cast<unsigned>(__builtin_ctz(mask));
      o = Byte(e, o + plain, static_cast<unsigned char>(p[i + plain]));
      i += plain + 1;
    }
    if (i == n) return o;
    // One to fifteen bytes are left. The load reaches back so as not to read past the run, and the
    // shift drops the bits of bytes already done: for n = 20 and i = 16 it reads p[4] to p[19],
    // and shifting by 12 makes bit 0 stand for p[16].
    const std::size_t left = n - i;
    unsigned bits =
        s.Mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16))) >> (16 - left);
    std::size_t done = 0;
    while (bits != 0) {
      const auto k = static_cast<std::size_t>(__builtin_ctz(bits));
      o = Copy(o, p + i + done, k - done);
      o = Byte(e, o, static_cast<unsigned char>(p[i + k]));
      done = k + 1;
      bits &= bits - 1;
    }
    return Copy(o, p + i + done, left - done);
  }
  static char* Sse2From(const TEscaper& e, char* o, const char* p, std::size_t i, std::size_t n) {
    return From16(e, Sse2Candidates(e), o, p, i, n);
  }

  static char* Sse2(const TEscaper& e, char* o, const char* p, std::size_t n) {
    // Without searchable_, others_ lacks some replaced bytes and the mask would miss them.
    if (n < 16 || !e.searchable_) return Portable(e, o, p, n);
    return Sse2From(e, o, p, 0, n);
  }

  // Bits of the bytes of v that may be replaced, for any table: those below
  // 0x80 looked up by their halves, and those from 0x80 on when one is.
  struct TableCandidates {
    // lows gives, for a low half, the high halves it is replaced with; highs turns high half h
    // into the bit 1 << h, or 0 from 8 on. A byte below 0x80 is replaced when the two share a bit:
    // 0x3C finds bit 3 in both.
    __m256i lows, highs, halfMask;
    bool high;
    __attribute__((target("avx2"))) explicit TableCandidates(const TEscaper& e)
        : lows(_mm256_broadcastsi128_si256(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(e.lowHalves_.data())))),
          highs(_mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8,
                                 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0)),
          halfMask(_mm256_set1_epi8(0x0F)),
          high(e.high_) {}
    __attribute__((target("avx2"))) unsigned Mask(__m256i v) const {
      const __m256i low = _mm256_shuffle_epi8(lows, _mm256_and_si256(v, halfMask));
      // The shift works on units of sixteen bits and brings in bits of the neighbouring byte,
      // which halfMask must clear.
      const __m256i top =
          _mm256_shuffle_epi8(highs, _mm256_and_si256(_mm256_srli_epi16(v, 4), halfMask));
      const __m256i miss = _mm256_cmpeq_epi8(_mm256_and_si256(low, top), _mm256_setzero_si256());
      unsigned mask = ~static_cast<unsigned>(_mm256_movemask_epi8(miss));
      if (high) mask |= static_cast<unsigned>(_mm256_movemask_epi8(v));
      return mask;
    }
    __attribute__((target("avx2"))) unsigned Mask(__m128i v) const {
      const __m128i half = _mm256_castsi256_si128(halfMask);
      const __m128i low = _mm_shuffle_epi8(_mm256_castsi256_si128(lows), _mm_and_si128(v, half));
      const __m128i top = _mm_shuffle_epi8(_mm256_castsi256_si128(highs),
                                           _mm_and_si128(_mm_srli_epi16(v, 4), half));
      const __m128i miss = _mm_cmpeq_epi8(_mm_and_si128(low, top), _mm_setzero_si128());
      // Only sixteen bits come from the movemask, so the inversion would leave false hits above
      // them without the 0xFFFF.
      unsigned mask = ~static_cast<unsigned>(_mm_movemask_epi8(miss)) & 0xFFFFu;
      if (high) mask |= static_cast<unsigned>(_mm_movemask_epi8(v));
      return mask;
    }
  };

  // Sse2Candidates 32 bytes at a time.
  struct Avx2Candidates {
    __m256i n0, n1, n2, n3, top;
    bool controls, high;
    __attribute__((target("avx2"))) explicit Avx2Candidates(const TEscaper& e)
        : n0(_mm256_set1_epi8(static_cast<char>(e.others_[0]))),
          n1(_mm256_set1_epi8(static_cast<char>(e.others_[1]))),
          n2(_mm256_set1_epi8(static_cast<char>(e.others_[2]))),
          n3(_mm256_set1_epi8(static_cast<char>(e.others_[3]))),
          top(_mm256_set1_epi8(0x1F)),
          controls(e.controls_),
          high(e.high_) {}
    __attribute__((target("avx2"))) unsigned Mask(__m256i v) const {
      __m256i hit =
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, n0), _mm256_cmpeq_epi8(v, n1)),
                          _mm256_or_si256(_mm256_cmpeq_epi8(v, n2), _mm256_cmpeq_epi8(v, n3)));
      if (controls) hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(_mm256_min_epu8(v, top), v));
      if (high) hit = _mm256_or_si256(hit, v);
      return static_cast<unsigned>(_mm256_movemask_epi8(hit));
    }
  };

  // 32 bytes at a time, then as From16 does with the candidates of sixteen.
  template <class Candidates32, class Candidates16>
  __attribute__((target("avx2"))) static char* From32(const TEscaper& e, const Candidates32& s,
                                                      const Candidates16& s16, char* o,
                                                      const char* p, std::size_t n) {
    std::size_t i = 0;
    while (i + 32 <= n) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), v);  // room: n - i >= 32
      const unsigned mask = s.Mask(v);
      if (mask == 0) {
        o += 32;
        i += 32;
        continue;
      }
      const auto plain = static_cast<unsigned>(__builtin_ctz(mask));
      o = Byte(e, o + plain, static_cast<unsigned char>(p[i + plain]));
      i += plain + 1;
    }
    // Fewer than 32 bytes are left. From16 gets the whole run and i, not just the rest, so that
    // its last load can reach back before i.
    return From16(e, s16, o, p, i, n);
  }

  __attribute__((target("avx2"))) static char* Avx2(const TEscaper& e, char* o, const char* p,
                                                    std::size_t n) {
    if (!e.searchable_) {
      // A table of more bytes than four: by their halves.
      if (n < 16) return Portable(e, o, p, n);
      const TableCandidates table(e);
      return From32(e, table, table, o, p, n);
    }
    if (n < 32) return Sse2(e, o, p, n);
    return From32(e, Avx2Candidates(e), Sse2Candidates(e), o, p, n);
  }
#endif
};

namespace {

constexpr TEscaper::BytePath kPortable{"portable", EscapeRun::Portable};
#ifdef CORVANE_X86
constexpr TEscaper::BytePath kSse2{"sse2", EscapeRun::Sse2};
constexpr TEscaper::BytePath kAvx2{"avx2", EscapeRun::Avx2};
// The order matters: TEscaper takes the last entry of BytePaths as its fastPath_, and BytePaths
// drops AVX2 by keeping the first two.
const TEscaper::BytePath* const kAll[] = {&kPortable, &kSse2, &kAvx2};
#else
const TEscaper::BytePath* const kAll[] = {&kPortable};
#endif

}  // namespace

std::span<const TEscaper::BytePath* const> TEscaper::BytePaths() {
#ifdef CORVANE_X86
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }();
  if (!avx2) return std::span(kAll, 2);
#endif
  return kAll;
}

}  // namespace corvane
