// States a scanner carries from one line to the next that do not fit in
// its range number: a here-document's terminator, a raw string's
// delimiter, the nesting of template literals. Each distinct text gets one
// number for the life of the process, the same in every scanner and on
// every thread, so ranges holding these numbers compare and copy as plain
// integers (parallel export and the editor's per-line states rely on it).
//
//   const int id = InternState("EOF");   // 1 ..< kStatePoolLimit, or 0
//   std::string_view terminator = StateText(id);
#pragma once

#include <cstddef>
#include <string_view>

namespace corvane {

// Numbers run from 1 to kStatePoolLimit - 1: they fit in 18 bits, leaving a
// range's upper bits free for the scanner's own state.
inline constexpr int kStatePoolLimit = 1 << 18;
// The longest text kept; a longer one is not interned.
inline constexpr std::size_t kStateTextLimit = 256;

// The number of the text: the same for equal texts. 0 when the text is
// longer than kStateTextLimit or the pool is full (a hostile file with
// millions of distinct terminators): the scanner then falls back to a
// reading without the text, which it documents.
int InternState(std::string_view text);
// The text of a number InternState gave; empty for 0 or any other.
std::string_view StateText(int id);

}  // namespace corvane
