// How many threads a conversion takes by default: the processors the
// process may run on (its affinity mask, no more than its control group's
// CPU quota) that other work leaves free, and one for an input too small
// to gain from more.
#include "app/process_limits.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/convert_io.h"

namespace corvane {
namespace {

TEST(ProcessLimits, DefaultThreadsFollowTheAllowedProcessorsTheQuotaTheLoadAndTheSize) {
  constexpr std::size_t kPart = ParallelExport::kPartBytes;
  constexpr std::uint64_t kLarge = std::uint64_t{100} << 20;
  constexpr std::uint64_t kThread = kDefaultBytesPerThread;
  struct Case {
    unsigned affinity;
    const char* cpuMax;  // the control group's, "" when there is none
    unsigned running;    // tasks running or ready, this one included
    std::uint64_t bytes;
    unsigned threads;
  };
  // On a machine of 16 processors.
  const Case cases[] = {
      {16, "", 1, kLarge, 16},              // every processor
      {16, "max 100000", 1, kLarge, 16},    // no quota
      {16, "400000 100000", 1, kLarge, 4},  // four processors' time
      {16, "150000 100000", 1, kLarge, 2},  // a part of one counts as one
      {16, "50000 100000", 1, kLarge, 1},   // less than one
      {4, "800000 100000", 1, kLarge, 4},   // the mask is tighter
      {1, "", 1, kLarge, 1},                // one processor
      {0, "", 1, kLarge, 1},                // no mask read: at least one
      {16, "garbage", 1, kLarge, 16},       // an unreadable quota limits nothing
      {16, "", 9, kLarge, 8},               // half the machine busy
      {16, "", 40, kLarge, 1},              // all of it busy
      {4, "", 9, kLarge, 2},                // busy in proportion, on the mask's share
      {16, "", 1, 2 * kThread - 1, 1},      // too small to gain
      {16, "", 1, 2 * kThread, 2},          // a thread per kDefaultBytesPerThread
      {16, "", 1, 10 * kThread + 5, 10},    //
      {16, "", 1, kThread * 1000, 16},      // no more than the processors
  };
  for (const Case& c : cases) {
    const unsigned usable = UsableProcessors(c.affinity, ProcessorsOfCpuMax(c.cpuMax));
    const unsigned busy = BusyProcessors(usable, c.running, 16);
    EXPECT_EQ(DefaultThreadCount(usable, busy, c.bytes, kPart), c.threads)
        << c.affinity << " processors, cpu.max \"" << c.cpuMax << "\", " << c.running
        << " running, " << c.bytes << " bytes";
  }
  // Asked for, the threads ignore the load and the default's size rule.
  EXPECT_EQ(ConversionThreadCount(8, 2 * kThread - 1, kPart, 16), 8u);
}

}  // namespace
}  // namespace corvane
