// The desktop program's estimate of what a file costs to show, and of the
// memory the process may still take.
#include "app/load_budget.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

namespace corvane {
namespace {

// Both units are powers of 1024, so a limit of 1 * kGB is 1073741824 bytes.
constexpr std::uint64_t kMB = 1ull << 20;
constexpr std::uint64_t kGB = 1ull << 30;

TEST(LoadBudget, ShapeCountsLinesAsTheEditorSplitsThem) {
  struct Case {
    const char* what;
    std::string bytes;
    std::uint64_t lines, rows;
  };
  // The sizes passed below are small so that a short string reaches the cut: a line of 16 is left
  // whole, and one of 17 is cut into rows of 4, which makes 5 rows, the last holding one
  // character. With "end" after it, that text has 2 lines and 6 rows.
  const Case cases[] = {
      {"empty", "", 1, 1},
      {"one line", "abc", 1, 1},
      {"final LF starts an empty line", "a\nb\n", 3, 3},
      {"CR LF is one break", "a\r\nb\r\n", 3, 3},
      {"CR alone breaks", "a\rb\rc", 3, 3},
      {"LF CR is two breaks", "a\n\rb", 3, 3},
      {"line at the long-line length is not cut", std::string(16, 'x'), 1, 1},
      {"a longer line is cut into rows", std::string(17, 'x') + "\nend", 2, 5 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TextShape shape = ShapeOfText(c.bytes, 16, 4);
    EXPECT_EQ(shape.bytes, c.bytes.size());
    EXPECT_EQ(shape.lines, c.lines);
    EXPECT_EQ(shape.rows, c.rows);
  }
}

TEST(LoadBudget, CostFollowsBlocksAndBytes) {
  // 1 M lines of "x": both pages about 170 bytes a line, as measured.
  const LoadCost lines = CostOfShowing({2'000'000, 1'000'001, 1'000'001});
  // A million lines at 170 bytes is about 162 MB, so the lower bound sits just under the measured
  // figure.
  EXPECT_GT(lines.source, 160 * kMB);
  EXPECT_LT(lines.source, 200 * kMB);
  EXPECT_GT(lines.page, 160 * kMB);
  EXPECT_LT(lines.page, 200 * kMB);
  // 10 MB of C++ in 290 000 lines: measured 82 MB and 65 MB.
  const LoadCost code = CostOfShowing({10'485'760, 289'950, 289'950});
  // Each part of the estimate has to stay above what was measured, since too low a figure would
  // let a file through that doesn't fit. The total may be up to three times the measured sum, 441
  // MB.
  EXPECT_GT(code.source, 82 * kMB);
  EXPECT_GT(code.page, 65 * kMB);
  EXPECT_LT(code.Total(), 3 * (82 + 65) * kMB);
  // Sizes that would overflow stay at the top.
  const LoadCost huge = CostOfShowing({UINT64_MAX, UINT64_MAX / 2, UINT64_MAX / 2});
  // A sum that wrapped round would come out small and the largest file would be accepted.
  EXPECT_EQ(huge.source, UINT64_MAX);
  EXPECT_FALSE(JudgeLoad(huge, MemoryFacts{.available = 16 * kGB}).fits);
}

TEST(LoadBudget, EachLimitRefusesAndIsNamed) {
  // 10 M lines of "x" (the probe's file): about 3.5 GB resident.
  std::string lines;
  // The final LF opens an empty line, so these 20000000 bytes count as 10000001 lines. None is
  // long enough to be cut, so the rows are as many.
  for (int i = 0; i < 10'000'000; ++i) lines += "x\n";
  const LoadCost cost = CostOfShowing(ShapeOfText(lines, 16384, 512));
  struct Case {
    const char* what;
    MemoryFacts facts;
    bool fits;
    MemoryLimit limit;
  };
  // The room under a limit is what its use leaves: 6 GB with 1 GB used leaves 5 GB. Use beyond the
  // limit must count as no room, because an unsigned 6 - 7 would wrap to a huge one. In the last
  // case the group leaves 1 GB against 3 GB available, so the group is the limit named.
  const Case cases[] = {
      {"nothing known", {}, true, MemoryLimit::None},
      {"plenty available", {.available = 64 * kGB}, true, MemoryLimit::None},
      {"little available", {.available = 2 * kGB}, false, MemoryLimit::Available},
      {"the probe's 6 GB address space, 1 GB used",
       {.available = 64 * kGB, .addressSpaceLimit = 6 * kGB, .addressSpaceUsed = 1 * kGB},
       false,
       MemoryLimit::AddressSpace},
      {"address space used beyond its limit",
       {.addressSpaceLimit = 6 * kGB, .addressSpaceUsed = 7 * kGB},
       false,
       MemoryLimit::AddressSpace},
      {"a roomy address space",
       {.addressSpaceLimit = 64 * kGB, .addressSpaceUsed = 1 * kGB},
       true,
       MemoryLimit::None},
      {"data limit", {.dataLimit = 4 * kGB, .dataUsed = 100 * kMB}, false, MemoryLimit::Data},
      {"control group", {.groupLimit = 4 * kGB, .groupUsed = 2 * kGB}, false, MemoryLimit::Group},
      {"the tightest is named",
       {.available = 3 * kGB, .groupLimit = 4 * kGB, .groupUsed = 3 * kGB},
       false,
       MemoryLimit::Group},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LoadVerdict v = JudgeLoad(cost, c.facts);
    EXPECT_EQ(v.fits, c.fits);
    EXPECT_EQ(v.limit, c.limit);
    if (!v.fits) {
      EXPECT_GT(v.need, v.room);
    }
  }
  // More characters than the editor holds, with memory to spare.
  const LoadCost wide = CostOfShowing({1'500'000'000, 1, 1'500'000'000 / 512});
  const LoadVerdict v = JudgeLoad(wide, {.available = 1024 * kGB});
  EXPECT_FALSE(v.fits);
  EXPECT_EQ(v.limit, MemoryLimit::EditorSize);
}

TEST(LoadBudget, LargestLoadableIsTheEdgeOfTheCheapestText) {
  const MemoryFacts cases[] = {
      {.available = 1 * kGB},
      {.addressSpaceLimit = 3 * kGB, .addressSpaceUsed = 1 * kGB},
      {.available = 200 * kMB},
      {.available = 10 * kMB},  // less than the reserve: nothing
      {},                       // no limit: the editor's size
  };
  for (const MemoryFacts& facts : cases) {
    // The answer must be exact: n bytes fit and one byte more doesn't.
    const std::uint64_t n = LargestLoadable(facts, 16384);
    const auto shape = [](std::uint64_t bytes) {
      // Lines of 16384 bytes, the length given to LargestLoadable, keep the line count low without
      // any being cut, so rows equal lines. 200 MB gives 12800 + 1 of them.
      return TextShape{bytes, bytes / 16384 + 1, bytes / 16384 + 1};
    };
    // At 0 there may be no room even for an empty text, so only the refusal of one byte is
    // checked.
    if (n > 0) {
      EXPECT_TRUE(JudgeLoad(CostOfShowing(shape(n)), facts).fits) << n;
    }
    EXPECT_FALSE(JudgeLoad(CostOfShowing(shape(n + 1)), facts).fits) << n;
  }
  EXPECT_EQ(LargestLoadable({.available = 10 * kMB}, 16384), 0u);
}

TEST(LoadBudget, ProcFieldsAreReadInBytes) {
  const std::string meminfo =
      "MemTotal:       24680448 kB\nMemFree:        21107200 kB\n"
      "MemAvailable:   22668288 kB\nBuffers:          123 kB\n";
  EXPECT_EQ(KilobyteField(meminfo, "MemAvailable"), 22668288ull * 1024);
  EXPECT_EQ(KilobyteField(meminfo, "MemTotal"), 24680448ull * 1024);
  EXPECT_EQ(KilobyteField(meminfo, "Buffers"), 123ull * 1024);
  EXPECT_EQ(KilobyteField(meminfo, "Mem"), std::nullopt);  // a prefix of a key is no key
  EXPECT_EQ(KilobyteField(meminfo, "SwapTotal"), std::nullopt);
  EXPECT_EQ(KilobyteField("VmSize:\t  851200 kB", "VmSize"), 851200ull * 1024);
  // Without a kB unit the number is returned as it stands, not multiplied by 1024.
  EXPECT_EQ(KilobyteField("Threads:\t7\n", "Threads"), 7u);
  // A key without digits gives no value, which must stay distinct from a value of 0.
  EXPECT_EQ(KilobyteField("VmSize:\t kB\n", "VmSize"), std::nullopt);
}

// The real limits of this process, lowered for the test and put back.
TEST(LoadBudget, ReadsTheProcessLimitsAndUse) {
  const MemoryFacts before = ReadMemoryFacts();
  ASSERT_TRUE(before.available.has_value());
  EXPECT_GT(*before.available, 0u);
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_DATA, &saved), 0);
  // A soft limit can't be set above the hard one, so the test is skipped where the hard limit is
  // under 64 GB.
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 64 * kGB) GTEST_SKIP();
  struct rlimit low = saved;
  // Only the soft limit changes. A process without privileges couldn't raise a lowered hard limit
  // again.
  low.rlim_cur = 64 * kGB;
  ASSERT_EQ(::setrlimit(RLIMIT_DATA, &low), 0);
  const MemoryFacts limited = ReadMemoryFacts();
  // Put back before the results are checked, so a failed check can't leave the lowered limit to
  // later tests.
  ASSERT_EQ(::setrlimit(RLIMIT_DATA, &saved), 0);
  EXPECT_EQ(limited.dataLimit, 64 * kGB);
  ASSERT_TRUE(limited.dataUsed.has_value());
  EXPECT_GT(*limited.dataUsed, 0u);
}

TEST(LoadBudget, RefusalNamesTheFileShapeAndTheLimit) {
  const TextShape shape{20'000'001, 10'000'001, 10'000'001};
  // The last two values are the need and the room: 7 GB + 300 MB is 7.29 GB, written as 7.3.
  const LoadVerdict v{false, MemoryLimit::AddressSpace, 7 * kGB + 300 * kMB, 5 * kGB};
  EXPECT_EQ(RefusalReason(shape, true, v),
            "It is 19.1 MB (20000001 bytes in 10000001 lines); showing it and its HTML page "
            "would take about 7.3 GB of address space, and the limit on it (RLIMIT_AS, "
            "ulimit -v) leaves 5.0 GB.");
  const TextShape big{50 * kGB, 0, 0};
  // With false as the second argument the line count is left out and the cost is worded as "at
  // least".
  EXPECT_EQ(RefusalReason(big, false, {false, MemoryLimit::Available, 451 * kGB, 21 * kGB}),
            "It is 50.0 GB (53687091200 bytes); showing it and its HTML page would take at "
            "least 451.0 GB of memory, and 21.0 GB is available.");
  EXPECT_EQ(DescribeBytes(0), "0 bytes");
  EXPECT_EQ(DescribeBytes(1), "1 byte");
  EXPECT_EQ(DescribeBytes(1023), "1023 bytes");
  EXPECT_EQ(DescribeBytes(1536), "1.5 KB");
  // One byte short of 16 EB, which rounds up to 16.0 in the largest unit a 64-bit size reaches.
  EXPECT_EQ(DescribeBytes(UINT64_MAX), "16.0 EB");
}

}  // namespace
}  // namespace corvane
