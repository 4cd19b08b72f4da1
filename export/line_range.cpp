/*
 * Turns a comma-separated list of line ranges into LineRange values and answers whether a line
 * falls in them. ParseLineRanges keeps the ranges in the order written, overlaps included; LineSet
 * then sorts and merges them once, so that Contains can use a binary search.
 */
#include "export/line_range.h"

#include <algorithm>

namespace corvane {

namespace {

// A line number of at most 18 digits, at least 1; nothing otherwise.
std::optional<long long> ParseLine(std::string_view digits) {
  // Eighteen digits stay below the maximum of long long, so the sum cannot overflow and no written
  // number equals kEnd.
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  long long n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1) return std::nullopt;
  return n;
}

}  // namespace

std::optional<std::vector<LineRange>> ParseLineRanges(std::string_view text, std::string* problem) {
  const auto refuse = [problem](std::string why) -> std::optional<std::vector<LineRange>> {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  std::vector<LineRange> ranges;
  if (text.empty()) return refuse("no range given");
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // After a trailing comma, start equals the text's size: substr then gives an empty item, which
    // is refused.
    const std::string_view item = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::string itemText(item);
    if (item.empty()) return refuse("an empty range");
    LineRange range;
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) {
      const auto line = ParseLine(item);
      if (!line) return refuse("\"" + itemText + "\" is not a line number from 1");
      range = {*line, *line};
    } else {
      const std::string_view a = item.substr(0, colon), b = item.substr(colon + 1);
      if (a.empty() && b.empty()) return refuse("\":\" names no line");
      // An empty side keeps its default: ":5" becomes 1 to 5 and "40:" becomes 40 to kEnd. In
      // "1:2:3" the second side is "2:3", which ParseLine refuses.
      if (!a.empty()) {
        const auto line = ParseLine(a);
        if (!line) return refuse("\"" + std::string(a) + "\" is not a line number from 1");
        range.first = *line;
      }
      if (!b.empty()) {
        const auto line = ParseLine(b);
        if (!line) return refuse("\"" + std::string(b) + "\" is not a line number from 1");
        range.last = *line;
      }
      if (range.last < range.first) return refuse("\"" + itemText + "\" ends before it starts");
    }
    ranges.push_back(range);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return ranges;
}

std::string LineRangeText(const LineRange& range) {
  if (range.first == range.last) return std::to_string(range.first);
  std::string text = std::to_string(range.first) + ":";
  if (range.last != LineRange::kEnd) text += std::to_string(range.last);
  return text;
}

LineSet::LineSet(std::vector<LineRange> ranges) {
  // In order of first line, a range can only meet the last one kept.
  std::sort(ranges.begin(), ranges.end(),
            [](const LineRange& a, const LineRange& b) { return a.first < b.first; });
  for (const LineRange& r : ranges) {
    if (r.last < r.first) continue;
    // Overlapping or touching ranges become one.
    if (!ranges_.empty() &&
        (ranges_.back().last == LineRange::kEnd || r.first <= ranges_.back().last + 1)) {
      // 1:5 and 6:9 become 1:9, while 1:10 and 3:5 stay 1:10 through the max. Testing for kEnd
      // first keeps the + 1 from overflowing.
      ranges_.back().last = std::max(ranges_.back().last, r.last);
      continue;
    }
    ranges_.push_back(r);
  }
}

bool LineSet::Contains(long long line) const {
  // The first range that ends at or after the line.
  const auto it = std::lower_bound(ranges_.begin(), ranges_.end(), line,
                                   [](const LineRange& r, long long l) { return r.last < l; });
  return it != ranges_.end() && it->first <= line;
}

}  // namespace corvane
