/*
 * Finds the first byte of interest in a line or buffer, with the same four searches written for
 * one, sixteen and thirty-two bytes at a time. The line searches rely on the NUL at end to stop
 * them, while the buffer searches are bounded by a length and may find nothing. Each wider path
 * handles whole blocks, then hands the rest to a narrower path or rereads the last sixteen bytes
 * as one overlapping block. A table of function pointers stands for each path, and a static
 * initialiser switches the shared pointer from the baseline to AVX2 where the processor has it.
 */
#include "core/byte_scan.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CORVANE_X86 1
#endif

namespace corvane {

namespace {

// Unused stop places hold NUL, which ends the search anyway, so they add no false stops.
constexpr bool IsStop(unsigned char c, const StopBytes& s) {
  return c == 0 || c == '\n' || c == '\r' || c == s.bytes[0] || c == s.bytes[1] || c == s.bytes[2];
}
// NUL is left out of the blanks, so a run of them ends at the line's terminator without a bounds
// check.
constexpr bool IsBlankByte(unsigned char c) {
  return c >= 1 && c <= 32 && c != '\n' && c != '\r';
}
constexpr bool IsNeedle(unsigned char c, const NeedleBytes& n) {
  return c == n.bytes[0] || c == n.bytes[1] || c == n.bytes[2] || c == n.bytes[3];
}

// --- Portable: a byte at a time ---

const char* FindStopPortable(const char*, const char* p, const char*, StopBytes stops) {
  while (!IsStop(static_cast<unsigned char>(*p), stops)) ++p;
  return p;
}

const char* SkipBlanksPortable(const char*, const char* p, const char*) {
  while (IsBlankByte(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Bounded by n alone: the buffer need not end with a NUL, and a NUL in it is an ordinary byte.
std::size_t FindNeedlePortable(const char* p, std::size_t n, NeedleBytes needles) {
  std::size_t i = 0;
  while (i < n && !IsNeedle(static_cast<unsigned char>(p[i]), needles)) ++i;
  return i;
}

std::size_t FindHighPortable(const char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

constexpr ByteScanPath kPortable{"portable", FindStopPortable, SkipBlanksPortable,
                                 FindNeedlePortable, FindHighPortable};

#ifdef CORVANE_X86

// --- SSE2: sixteen bytes at a time ---
// A block is either read whole from the search position, or, for the last
// bytes of a line, as the sixteen bytes that end at the line's NUL (never
// before the line's start), its bits for bytes already passed shifted out.

struct Sse2Stops {
  __m128i b0, b1, b2;
  explicit Sse2Stops(const StopBytes& s)
      : b0(_mm_set1_epi8(static_cast<char>(s.bytes[0]))),
        b1(_mm_set1_epi8(static_cast<char>(s.bytes[1]))),
        b2(_mm_set1_epi8(static_cast<char>(s.bytes[2]))) {}
  // Bit i of the result stands for byte i of the block, so the lowest set bit is the first hit and
  // counting trailing zeros gives its offset.
  unsigned Mask(__m128i v) const {
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    const __m128i own = _mm_or_si128(_mm_cmpeq_epi8(v, b0),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, b1), _mm_cmpeq_epi8(v, b2)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ends, own)));
  }
};

// Bits of the bytes that are not blanks.
inline unsigned NonBlankMask(__m128i v) {
  // Blanks are 1..32 without LF and CR: v - 1 is at most 31 (unsigned).
  const __m128i low = _mm_sub_epi8(v, _mm_set1_epi8(1));
  // min(low, 31) == low is an unsigned low <= 31, as SSE2 compares bytes for order only as signed.
  // A space (32) becomes 31 and passes, "!" (33) becomes 32 and fails, and NUL wraps to 255 and
  // fails.
  const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(low, _mm_set1_epi8(31)), low);
  const __m128i breaks =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
  // Flips only the sixteen bits in use; a plain complement would set the upper bits and report a
  // hit in a block of blanks.
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(breaks, inRange))) ^ 0xFFFFu;
}

// An unaligned load, as searches start at any address.
inline __m128i Load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The last bytes of a line, from p to its NUL at end (fewer than sixteen):
// mask(block) has a bit set for the byte wanted; the NUL always has one.
template <class Mask>
inline const char* FindInTail(const char* begin, const char* p, const char* end, Mask mask) {
  // Counts the NUL too, so it is 1 to 16. For a line of 20 bytes with p at offset 16, left is 5
  // and the block starts at offset 5; shifting by 11 drops offsets 5 to 15 and makes bit 0 the
  // byte at p.
  const std::size_t left = static_cast<std::size_t>(end - p) + 1;
  if (static_cast<std::size_t>(end - begin) + 1 >= 16) {
    const char* block = end + 1 - 16;
    const unsigned bits = mask(Load16(block)) >> (16 - left);
    // The count is undefined for zero, but the NUL in the block's last byte keeps a bit set after
    // any shift up to 15.
    return p + __builtin_ctz(bits);
  }
  // The line with its NUL is shorter than sixteen bytes, so a block would begin before it; the
  // caller goes on a byte at a time.
  return nullptr;
}

const char* FindStopSse2(const char* begin, const char* p, const char* end, StopBytes stops) {
  const Sse2Stops s(stops);
  // A block here reaches end - 1 at most, so the NUL is always left to the tail.
  for (; end - p >= 16; p += 16)
    if (const unsigned m = s.Mask(Load16(p))) return p + __builtin_ctz(m);
  if (const char* q = FindInTail(begin, p, end, [&](__m128i v) { return s.Mask(v); })) return q;
  return FindStopPortable(begin, p, end, stops);
}

const char* SkipBlanksSse2(const char* begin, const char* p, const char* end) {
  for (; end - p >= 16; p += 16)
    if (const unsigned m = NonBlankMask(Load16(p))) return p + __builtin_ctz(m);
  // NonBlankMask sets a bit for NUL, as FindInTail requires.
  if (const char* q = FindInTail(begin, p, end, NonBlankMask)) return q;
  return SkipBlanksPortable(begin, p, end);
}

// A needle repeated in the unused places only sets the same bits again.
struct Sse2Needles {
  __m128i n0, n1, n2, n3;
  explicit Sse2Needles(const NeedleBytes& n)
      : n0(_mm_set1_epi8(static_cast<char>(n.bytes[0]))),
        n1(_mm_set1_epi8(static_cast<char>(n.bytes[1]))),
        n2(_mm_set1_epi8(static_cast<char>(n.bytes[2]))),
        n3(_mm_set1_epi8(static_cast<char>(n.bytes[3]))) {}
  unsigned Mask(__m128i v) const {
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, n0), _mm_cmpeq_epi8(v, n1)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, n2), _mm_cmpeq_epi8(v, n3)))));
  }
};

std::size_t FindNeedleSse2(const char* p, std::size_t n, NeedleBytes needles) {
  // Neither a whole block nor one that ends at p + n would fit inside the buffer.
  if (n < 16) return FindNeedlePortable(p, n, needles);
  const Sse2Needles s(needles);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16)
    if (const unsigned m = s.Mask(Load16(p + i)))
      return i + static_cast<std::size_t>(__builtin_ctz(m));
  // Nothing is left, so the overlapping block would hold only bytes already searched.
  if (i == n) return n;
  // The last sixteen bytes, without those already seen.
  const unsigned m = s.Mask(Load16(p + n - 16)) >> (16 - (n - i));
  // Unlike a line's tail, this one may hold no hit, so zero is tested before counting. With n = 20
  // and a needle at 18, i is 16, the block starts at 4 and the shift is 12: bit 14 becomes bit 2,
  // giving 18.
  return m ? i + static_cast<std::size_t>(__builtin_ctz(m)) : n;
}

std::size_t FindHighSse2(const char* p, std::size_t n) {
  if (n < 16) return FindHighPortable(p, n);
  std::size_t i = 0;
  // The mask gathers the top bit of each byte, which is set exactly from 0x80 on, so no comparison
  // is needed.
  for (; i + 16 <= n; i += 16)
    if (const auto m = static_cast<unsigned>(_mm_movemask_epi8(Load16(p + i))))
      return i + static_cast<std::size_t>(__builtin_ctz(m));
  if (i == n) return n;
  const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(Load16(p + n - 16))) >> (16 - (n - i));
  return m ? i + static_cast<std::size_t>(__builtin_ctz(m)) : n;
}

constexpr ByteScanPath kSse2{"sse2", FindStopSse2, SkipBlanksSse2, FindNeedleSse2, FindHighSse2};

// --- AVX2: thirty-two bytes at a time, then as SSE2 ---

__attribute__((target("avx2"))) const char* FindStopAvx2(const char* begin, const char* p,
                                                         const char* end, StopBytes stops) {
  // The constants are spread over vectors only when at least one block of thirty-two will use
  // them.
  if (end - p >= 32) {
    const __m256i b0 = _mm256_set1_epi8(static_cast<char>(stops.bytes[0]));
    const __m256i b1 = _mm256_set1_epi8(static_cast<char>(stops.bytes[1]));
    const __m256i b2 = _mm256_set1_epi8(static_cast<char>(stops.bytes[2]));
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    for (; end - p >= 32; p += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i hit = _mm256_or_si256(
          _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()),
                          _mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, cr))),
          _mm256_or_si256(_mm256_cmpeq_epi8(v, b0),
                          _mm256_or_si256(_mm256_cmpeq_epi8(v, b1), _mm256_cmpeq_epi8(v, b2))));
      if (const auto m = static_cast<unsigned>(_mm256_movemask_epi8(hit)))
        return p + __builtin_ctz(m);
    }
  }
  // At most 31 bytes before the NUL are left, so SSE2 takes one block at most and then the tail.
  // It gets the original begin, which lets the tail block reach back over bytes already passed.
  return FindStopSse2(begin, p, end, stops);
}

__attribute__((target("avx2"))) const char* SkipBlanksAvx2(const char* begin, const char* p,
                                                           const char* end) {
  if (end - p >= 32) {
    const __m256i one = _mm256_set1_epi8(1), top = _mm256_set1_epi8(31);
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    for (; end - p >= 32; p += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i low = _mm256_sub_epi8(v, one);
      const __m256i blank =
          _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, cr)),
                              _mm256_cmpeq_epi8(_mm256_min_epu8(low, top), low));
      // All 32 bits of the mask are in use here, so a plain complement marks just the non-blanks.
      if (const auto m = ~static_cast<unsigned>(_mm256_movemask_epi8(blank)))
        return p + __builtin_ctz(m);
    }
  }
  return SkipBlanksSse2(begin, p, end);
}

__attribute__((target("avx2"))) std::size_t FindNeedleAvx2(const char* p, std::size_t n,
                                                           NeedleBytes needles) {
  std::size_t i = 0;
  if (n >= 32) {
    const __m256i n0 = _mm256_set1_epi8(static_cast<char>(needles.bytes[0]));
    const __m256i n1 = _mm256_set1_epi8(static_cast<char>(needles.bytes[1]));
    const __m256i n2 = _mm256_set1_epi8(static_cast<char>(needles.bytes[2]));
    const __m256i n3 = _mm256_set1_epi8(static_cast<char>(needles.bytes[3]));
    for (; i + 32 <= n; i += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      const __m256i hit =
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, n0), _mm256_cmpeq_epi8(v, n1)),
                          _mm256_or_si256(_mm256_cmpeq_epi8(v, n2), _mm256_cmpeq_epi8(v, n3)));
      if (const auto m = static_cast<unsigned>(_mm256_movemask_epi8(hit)))
        return i + static_cast<std::size_t>(__builtin_ctz(m));
    }
    if (i == n) return n;
    // Sent on to SSE2, fewer than sixteen bytes would be searched one at a time. As n is at least
    // 32, a block ending at p + n stays inside the buffer: for n = 40, i is 32, the block starts
    // at 24 and the shift is 8.
    if (n - i < 16) {
      // The last bytes as one overlapping block of sixteen.
      const unsigned m = Sse2Needles(needles).Mask(Load16(p + n - 16)) >> (16 - (n - i));
      return m ? i + static_cast<std::size_t>(__builtin_ctz(m)) : n;
    }
  }
  // Reached with n under 32 or with 16 to 31 bytes left. The inner search counts from p + i, so i
  // is added back, and its "not found" becomes n.
  return i + FindNeedleSse2(p + i, n - i, needles);
}

__attribute__((target("avx2"))) std::size_t FindHighAvx2(const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32)
    if (const auto m = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)))))
      return i + static_cast<std::size_t>(__builtin_ctz(m));
  if (i == n) return n;
  // The same shortcut as in FindNeedleAvx2; n >= 32 keeps the block from starting before p.
  if (n >= 32 && n - i < 16) {
    const unsigned m =
        static_cast<unsigned>(_mm_movemask_epi8(Load16(p + n - 16))) >> (16 - (n - i));
    return m ? i + static_cast<std::size_t>(__builtin_ctz(m)) : n;
  }
  return i + FindHighSse2(p + i, n - i);
}

constexpr ByteScanPath kAvx2{"avx2", FindStopAvx2, SkipBlanksAvx2, FindNeedleAvx2, FindHighAvx2};

bool HasAvx2() {
  // The check may run during static initialisation, so the processor's features are read first.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// Portable stays first in both lists, as ByteScanPaths promises its callers.
const ByteScanPath* const kAllPaths[] = {&kPortable, &kSse2, &kAvx2};
const ByteScanPath* const kBasePaths[] = {&kPortable, &kSse2};
constexpr const ByteScanPath* kBaseline = &kSse2;

#else

const ByteScanPath* const kAllPaths[] = {&kPortable};
const ByteScanPath* const kBasePaths[] = {&kPortable};
constexpr const ByteScanPath* kBaseline = &kPortable;

#endif

}  // namespace

// Searches made before the choice below (from other static initialisers)
// take the baseline, which gives the same answers.
constinit const ByteScanPath* detail::chosenByteScan = kBaseline;

namespace {
#ifdef CORVANE_X86
// The value is never read; the variable exists so that its initialiser runs at start. The pointer
// itself is initialised at compile time, so no later initialisation can undo the choice.
const bool kChosen = [] {
  if (HasAvx2()) detail::chosenByteScan = &kAvx2;
  return true;
}();
#endif
}  // namespace

std::span<const ByteScanPath* const> ByteScanPaths() {
#ifdef CORVANE_X86
  // The lists are static, so the returned span stays valid.
  if (HasAvx2()) return kAllPaths;
#endif
  return kBasePaths;
}

}  // namespace corvane
