// How many threads a conversion takes by default: the processors the
// process may run on (its affinity mask, no more than its control group's
// CPU quota), and one for an input too small to gain from more.
#include "app/process_limits.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/convert_io.h"

namespace corvane {
namespace {

TEST(ProcessLimits, DefaultThreadsFollowTheAllowedProcessorsTheQuotaAndTheSize) {
  constexpr std::size_t kPart = ParallelExport::kPartBytes;
  constexpr std::uint64_t kLarge = std::uint64_t{100} << 20;
  constexpr std::uint64_t kSmall = kParallelFromParts * kPart - 1;
  struct Case {
    unsigned affinity;
    const char* cpuMax;  // the control group's, "" when there is none
    std::uint64_t bytes;
    unsigned threads;
  };
  const Case cases[] = {
      {15, "", kLarge, 15},              // every processor
      {15, "max 100000", kLarge, 15},    // no quota
      {15, "400000 100000", kLarge, 4},  // four processors' time
      {15, "150000 100000", kLarge, 2},  // a part of one counts as one
      {15, "50000 100000", kLarge, 1},   // less than one
      {4, "800000 100000", kLarge, 4},   // the mask is tighter
      {1, "", kLarge, 1},                // one processor
      {0, "", kLarge, 1},                // no mask read: at least one
      {15, "", kSmall, 1},               // too small to cut
      {15, "", kSmall + 1, kParallelFromParts},
      {15, "", 6 * kPart, 6},       // no more threads than parts
      {15, "garbage", kLarge, 15},  // an unreadable quota limits nothing
  };
  for (const Case& c : cases) {
    const unsigned processors = UsableProcessors(c.affinity, ProcessorsOfCpuMax(c.cpuMax));
    // The default -j asks for every processor.
    EXPECT_EQ(ConversionThreadCount(processors, c.bytes, kPart, processors), c.threads)
        << c.affinity << " processors, cpu.max \"" << c.cpuMax << "\", " << c.bytes << " bytes";
  }
}

}  // namespace
}  // namespace corvane
