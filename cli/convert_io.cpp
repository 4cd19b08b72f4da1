#include "cli/convert_io.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "core/errors.h"
#include "core/file_io.h"

namespace corvane {

namespace {

// The whole of a small file of the kernel's; empty when it cannot be read.
std::string SmallFile(const std::string& path) {
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  char text[256];
  const ssize_t n = fd.get() < 0 ? -1 : ::read(fd.get(), text, sizeof text - 1);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

// Processors a quota of that many microseconds per period allows, rounded
// up; 0 for no quota.
unsigned ProcessorsOfQuota(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  return static_cast<unsigned>(std::min<long long>((quota + period - 1) / period, 1 << 16));
}

// The CPU quota of the process's cgroup in processors, 0 for none: cgroup
// v2's cpu.max ("max 100000" or "200000 100000"), else v1's cfs files.
unsigned CgroupProcessors() {
  std::istringstream lines(SmallFile("/proc/self/cgroup"));
  for (std::string line; std::getline(lines, line);) {
    // "0::/path" for v2; "4:cpu,cpuacct:/path" for v1.
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (controllers.empty()) {
      for (const std::string& folder : {"/sys/fs/cgroup" + path, std::string("/sys/fs/cgroup")}) {
        std::istringstream max(SmallFile(folder + "/cpu.max"));
        std::string quota;
        long long period = 0;
        if (max >> quota >> period)
          return quota == "max" ? 0 : ProcessorsOfQuota(std::atoll(quota.c_str()), period);
      }
    } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
      const std::string root = "/sys/fs/cgroup/" + controllers;
      for (const std::string& folder : {root + path, root}) {
        const std::string quota = SmallFile(folder + "/cpu.cfs_quota_us");
        if (quota.empty()) continue;
        return ProcessorsOfQuota(std::atoll(quota.c_str()),
                                 std::atoll(SmallFile(folder + "/cpu.cfs_period_us").c_str()));
      }
    }
  }
  return 0;
}

}  // namespace

unsigned UsableProcessors() {
  unsigned n = std::max(1u, std::thread::hardware_concurrency());
  if (cpu_set_t set; ::sched_getaffinity(0, sizeof set, &set) == 0)
    n = static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  if (const unsigned quota = CgroupProcessors(); quota > 0) n = std::min(n, quota);
  return n;
}

unsigned ConversionThreadCount(unsigned jobs, std::uint64_t bytes, std::size_t partBytes,
                               unsigned processors) {
  partBytes = std::max<std::size_t>(partBytes, 1);
  if (bytes / kParallelFromParts < partBytes) return 1;
  const std::uint64_t parts = bytes / partBytes + (bytes % partBytes != 0);
  return static_cast<unsigned>(
      std::max<std::uint64_t>(1, std::min<std::uint64_t>({jobs, parts, processors})));
}

void ConvertLines(const TScannerCatalogue& catalogue, TCustomScanner& scanner,
                  const OutputLook& look, Encoding encoding, ConvertInput& input,
                  const std::function<void(std::string_view)>& write, unsigned jobs,
                  std::size_t partBytes) {
  if (!input.Checked()) input.CheckAndDetectUtf8();
  std::unique_ptr<TCustomExporter> own;
  TCustomExporter& writer = PrepareConversion(catalogue, scanner, look, encoding, own);
  writer.BeginStream(write);
  long long lines = 0;
  bool firstLineEmpty = false;
  if (jobs > 1) jobs = ConversionThreadCount(jobs, input.Size(), partBytes, UsableProcessors());
  if (jobs > 1) {
    const ConversionThreads threads(jobs, scanner, look, encoding);
    ParallelExport parallel(writer, threads.Writers(), partBytes);
    ForEachCheckedLine(input, [&](std::string_view line) {
      if (++lines == 1) firstLineEmpty = line.empty();
      parallel.Line(line);
    });
    parallel.Finish();
  } else {
    ForEachCheckedLine(input, [&](std::string_view line) {
      if (++lines == 1) firstLineEmpty = line.empty();
      writer.StreamTerminatedLine(line);
    });
  }
  EndConversion(writer, lines, firstLineEmpty);
}

}  // namespace corvane
