// Line ranges: which lines of a text an export writes (--lines) or shows
// highlighted (--highlight-lines). Lines count from 1, as editors number
// them.
//
// Written as "A:B" (lines A to B), "A:" (A to the end), ":B" (1 to B) or
// "A" (that line alone); several ranges are separated by commas
// ("1:10,40:"), and may overlap or come in any order.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct LineRange {
  static constexpr long long kEnd = std::numeric_limits<long long>::max();
  long long first = 1;
  long long last = kEnd;  // kEnd: to the last line
  bool operator==(const LineRange&) const = default;
};

// The ranges of the text; nothing when it is not a list of ranges as above
// (an empty one, a line 0, a range that ends before it starts, a number too
// large), with the reason in problem when given.
std::optional<std::vector<LineRange>> ParseLineRanges(std::string_view text,
                                                      std::string* problem = nullptr);

// "A:B" (or "A", "A:") for one range.
std::string LineRangeText(const LineRange& range);

// A set of lines built from ranges: sorted and merged, so a look-up is a
// binary search over the few ranges given. Empty: no line at all.
class LineSet {
 public:
  LineSet() = default;
  explicit LineSet(std::vector<LineRange> ranges);
  bool Empty() const { return ranges_.empty(); }
  bool Contains(long long line) const;
  // The last line in the set, or LineRange::kEnd when the set goes on to
  // the end of the text (or is empty).
  long long Last() const { return ranges_.empty() ? LineRange::kEnd : ranges_.back().last; }
  const std::vector<LineRange>& Ranges() const { return ranges_; }

 private:
  std::vector<LineRange> ranges_;
};

}  // namespace corvane
