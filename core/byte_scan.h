// Searches over a line's bytes many at a time, for the rules that run over
// long bodies (comments, strings, directives, blanks) and for escaping.
// Each search has a portable path, an SSE2 path (every x86-64 has it) and
// an AVX2 path; the widest the processor offers is chosen once, at start.
// All paths give the same answers (tests/byte_scan_test.cpp runs each).
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace corvane {

// Up to three bytes a search stops at besides the line's end (NUL, LF and
// CR); unused places hold NUL.
struct StopBytes {
  std::array<unsigned char, 3> bytes{};
};

// Up to four bytes a search stops at, and nothing else; unused places
// repeat the first.
struct NeedleBytes {
  std::array<unsigned char, 4> bytes{};
};

// One implementation of the searches. Every byte of [begin, end] may be
// read and *end is NUL; p lies in [begin, end].
struct ByteScanPath {
  const char* name;
  // The first byte from p on that ends the line or is one of the stops.
  const char* (*findStop)(const char* begin, const char* p, const char* end, StopBytes stops);
  // The first byte from p on that is not a blank (codes 1-9, 11, 12, 14-32).
  const char* (*skipBlanks)(const char* begin, const char* p, const char* end);
  // The offset of the first of [p, p + n) that is a needle, or n. Reads
  // nothing outside [p, p + n).
  std::size_t (*findNeedle)(const char* p, std::size_t n, NeedleBytes needles);
  // The offset of the first of [p, p + n) from 0x80 on, or n. Reads nothing
  // outside [p, p + n).
  std::size_t (*findHigh)(const char* p, std::size_t n);
};

namespace detail {
extern const ByteScanPath* chosenByteScan;
}

// The path chosen for this processor.
inline const ByteScanPath& FastByteScan() {
  return *detail::chosenByteScan;
}
// Every path this processor can run, the portable one first.
std::span<const ByteScanPath* const> ByteScanPaths();

}  // namespace corvane
