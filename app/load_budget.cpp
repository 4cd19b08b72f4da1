/*
 * Estimates the memory a text would take in the window and weighs it against what the system still
 * allows. ShapeOfText counts bytes, lines and rows, CostOfShowing turns the counts into a cost,
 * and JudgeLoad compares that with the limits gathered by ReadMemoryFacts; RefusalReason words a
 * failed verdict. LargestLoadable searches for the biggest size the same judgement accepts, so a
 * size can be checked before there is a text to count.
 */
#include "app/load_budget.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/process_limits.h"
#include "core/errors.h"

namespace corvane {

namespace {

// A control group file holding a number, or "max" (no limit: nothing).
std::optional<std::uint64_t> GroupValue(const std::string& path) {
  const std::string text = ReadKernelFile(path);
  if (text.empty() || text.starts_with("max")) return std::nullopt;
  // stoull stops at the first character after the digits, and throws on text without a number or
  // with one out of range; both count as no value.
  try {
    return std::stoull(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::uint64_t> Limit(int resource) {
  struct rlimit r;
  // The soft limit is the one the kernel enforces. A failed call is treated like an unlimited
  // resource.
  if (::getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(r.rlim_cur);
}

// Gives a * times + plus, or UINT64_MAX where that would overflow. Dividing first makes the test
// itself free of overflow: with times 2 and plus 0, a may go up to UINT64_MAX / 2.
std::uint64_t Saturated(std::uint64_t a, std::uint64_t times, std::uint64_t plus) {
  if (times != 0 && a > (UINT64_MAX - plus) / times) return UINT64_MAX;
  return a * times + plus;
}

// Unknown usage counts as 0, and usage above the limit leaves 0 instead of wrapping round to a
// huge room.
std::uint64_t RoomUnder(std::uint64_t limit, std::optional<std::uint64_t> used) {
  const std::uint64_t u = used.value_or(0);
  return limit > u ? limit - u : 0;
}

}  // namespace

TextShape ShapeOfText(std::string_view bytes, std::uint64_t longLine, std::uint64_t rowLength) {
  TextShape shape;
  shape.bytes = bytes.size();
  // Rows round up: with longLine 1000 and rowLength 400, a line of 1001 bytes takes (1001 + 399) /
  // 400 = 3 rows, and one of 1000 bytes still takes 1.
  const auto endLine = [&](std::uint64_t length) {
    ++shape.lines;
    shape.rows += length > longLine ? (length + rowLength - 1) / rowLength : 1;
  };
  std::uint64_t length = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\n' && c != '\r') {
      ++length;
      continue;
    }
    // Stepping over the LF of a CR LF keeps it from ending a second, empty line.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    endLine(length);
    length = 0;
  }
  endLine(length);  // the last line, empty after a final break
  return shape;
}

LoadCost CostOfShowing(const TextShape& shape) {
  LoadCost cost;
  cost.source =
      Saturated(shape.bytes, kSourceBytesPerByte, Saturated(shape.rows, kBytesPerBlock, 0));
  cost.pageCharacters = Saturated(shape.bytes, kPageCharactersPerByte, 0);
  // For 1000 bytes in 10 rows the page has 2000 estimated characters, so it costs 2000 * 2 + (10 +
  // 8) * 170 = 7060 bytes.
  cost.page = Saturated(cost.pageCharacters, 2,
                        Saturated(shape.rows + kPageExtraBlocks, kBytesPerBlock, 0));
  return cost;
}

std::optional<std::uint64_t> KilobyteField(std::string_view text, std::string_view key) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // The colon must follow the key directly, so a key that only begins a longer name does not
    // match.
    if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != ':') continue;
    std::uint64_t value = 0;
    bool digits = false;
    // Padding before the digits is skipped and the first other character after them ends the
    // number: "   123 kB" gives 123, returned as 123 * 1024 = 125952.
    for (const char c : line.substr(key.size() + 1)) {
      if (c >= '0' && c <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        digits = true;
      } else if (digits) {
        break;
      }
    }
    if (!digits) return std::nullopt;
    return line.ends_with("kB") ? value * 1024 : value;
  }
  return std::nullopt;
}

MemoryFacts ReadMemoryFacts() {
  MemoryFacts facts;
  facts.available = KilobyteField(ReadKernelFile("/proc/meminfo"), "MemAvailable");
  const std::string status = ReadKernelFile("/proc/self/status");
  // The assignment is also the test: usage is looked up only when a limit is set.
  if ((facts.addressSpaceLimit = Limit(RLIMIT_AS)))
    facts.addressSpaceUsed = KilobyteField(status, "VmSize");
  if ((facts.dataLimit = Limit(RLIMIT_DATA))) facts.dataUsed = KilobyteField(status, "VmData");
  // Every level of the control group up to the root may limit.
  for (const std::string& dir : ControlGroupFolders()) {
    const std::optional<std::uint64_t> max = GroupValue(dir + "/memory.max");
    if (!max) continue;
    const std::uint64_t used = GroupValue(dir + "/memory.current").value_or(0);
    // Levels are compared by the room they leave, not by their limits: 7 GB used of 8 is tighter
    // than 1 GB used of 4.
    if (!facts.groupLimit ||
        RoomUnder(*max, used) < RoomUnder(*facts.groupLimit, facts.groupUsed)) {
      facts.groupLimit = *max;
      facts.groupUsed = used;
    }
  }
  return facts;
}

LoadVerdict JudgeLoad(const LoadCost& cost, const MemoryFacts& facts) {
  LoadVerdict verdict;
  const std::uint64_t resident = Saturated(cost.Total(), 1, kReserveBytes);
  // The reserve is added once, after the total is multiplied, so it is not scaled itself.
  const std::uint64_t address = Saturated(cost.Total(), kAddressSpaceFactor, kReserveBytes);
  // The limit that falls shortest is the one named.
  std::uint64_t worst = 0;
  // A need equal to the room still fits, and on equal shortfalls the limit checked first stays. A
  // fact left empty is not checked at all.
  const auto check = [&](MemoryLimit limit, std::uint64_t need, std::uint64_t room) {
    if (need <= room || need - room <= worst) return;
    worst = need - room;
    verdict = {false, limit, need, room};
  };
  if (facts.available) check(MemoryLimit::Available, resident, *facts.available);
  if (facts.groupLimit)
    check(MemoryLimit::Group, resident, RoomUnder(*facts.groupLimit, facts.groupUsed));
  if (facts.addressSpaceLimit)
    check(MemoryLimit::AddressSpace, address,
          RoomUnder(*facts.addressSpaceLimit, facts.addressSpaceUsed));
  if (facts.dataLimit)
    check(MemoryLimit::Data, address, RoomUnder(*facts.dataLimit, facts.dataUsed));
  // Memory is named first: it says what the user could change.
  if (verdict.fits && cost.pageCharacters > kMaxEditorCharacters)
    verdict = {false, MemoryLimit::EditorSize, cost.pageCharacters, kMaxEditorCharacters};
  return verdict;
}

std::uint64_t LargestLoadable(const MemoryFacts& facts, std::uint64_t longLine) {
  // The cheapest text of n bytes: lines just short enough not to be cut.
  const auto fits = [&](std::uint64_t n) {
    const std::uint64_t lines = n / std::max<std::uint64_t>(longLine, 1) + 1;
    return JudgeLoad(CostOfShowing({n, lines, lines}), facts).fits;
  };
  // Bisection works because a larger n never costs less. Rounding mid up guarantees progress: with
  // lo 4 and hi 5, rounding down would try 4 again and again. At 2 page characters a byte, the
  // result cannot exceed 1073741823; it is 0 if no larger size fits.
  std::uint64_t lo = 0, hi = kMaxEditorCharacters;  // fits(lo); the page caps it below hi
  while (lo < hi) {
    const std::uint64_t mid = lo + (hi - lo + 1) / 2;
    if (fits(mid)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

std::string DescribeBytes(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // Stops at the last unit, so the index stays inside kUnits: 1536 bytes become "1.5 KB", and even
  // UINT64_MAX ends as "16.0 EB".
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string RefusalReason(const TextShape& shape, bool linesKnown, const LoadVerdict& verdict) {
  std::string out =
      Format("It is %s (%s bytes", {DescribeBytes(shape.bytes), std::to_string(shape.bytes)});
  if (linesKnown) out += Format(" in %s lines", {std::to_string(shape.lines)});
  out += "); ";
  const std::string need = DescribeBytes(verdict.need), room = DescribeBytes(verdict.room);
  // Without a line count the need leaves out what the real lines would add, so it is worded as a
  // lower bound.
  const char* const about = linesKnown ? "about" : "at least";
  switch (verdict.limit) {
    // Here need and room are characters, so they are printed as plain numbers and not through
    // DescribeBytes.
    case MemoryLimit::EditorSize:
      return out + Format(
                       "its HTML page would hold %s %s characters, more than the editor can "
                       "hold (%s).",
                       {about, std::to_string(verdict.need), std::to_string(verdict.room)});
    case MemoryLimit::Available:
      return out + Format(
                       "showing it and its HTML page would take %s %s of memory, and %s is "
                       "available.",
                       {about, need, room});
    case MemoryLimit::Group:
      return out + Format(
                       "showing it and its HTML page would take %s %s of memory, and the "
                       "control group's limit (memory.max) leaves %s.",
                       {about, need, room});
    case MemoryLimit::AddressSpace:
      return out + Format(
                       "showing it and its HTML page would take %s %s of address space, and "
                       "the limit on it (RLIMIT_AS, ulimit -v) leaves %s.",
                       {about, need, room});
    case MemoryLimit::Data:
      return out + Format(
                       "showing it and its HTML page would take %s %s of data space, and the "
                       "limit on it (RLIMIT_DATA, ulimit -d) leaves %s.",
                       {about, need, room});
    case MemoryLimit::None:
      break;
  }
  return out + "it fits.";
}

}  // namespace corvane
