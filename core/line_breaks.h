// Line breaks in bytes: CR LF, LF or CR ends a line. Shared by the reader,
// which cuts its blocks at them, and the parallel export, whose threads
// split their blocks into lines.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {

// Offset of the first CR or LF in data[from, end), or end. Looks at 16
// bytes at a time: lines are short, so one pass for both bytes beats a
// library search for each.
inline std::size_t FindLineBreak(const char* data, std::size_t from, std::size_t end) {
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

// The lines data[0, size) ends: one per LF and per CR that no LF follows.
// The byte at data[size] must be readable; it tells whether a CR at the end
// is the first half of CR LF.
inline std::size_t CountLineBreaks(const char* data, std::size_t size) {
  std::size_t n = 0, i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= size) {
    // A count per byte lane, summed before any can pass 255.
    __m128i counts = zero;
    for (int k = 0; k < 255 && i + 16 <= size; ++k, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
      // A CR followed by LF ends its line with the LF.
      const __m128i ends =
          _mm_or_si128(_mm_cmpeq_epi8(v, lf),
                       _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(v, cr)));
      counts = _mm_sub_epi8(counts, ends);
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    n += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < size; ++i) n += data[i] == '\n' || (data[i] == '\r' && data[i + 1] != '\n');
  return n;
}

}  // namespace corvane
